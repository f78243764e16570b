/*
 * Feeds SDL mouse and finger events to the pointer source and checks the state each Poll returns.
 * Window coordinates and SDL's 0..1 finger coordinates both pass through the viewport and come out
 * as pixels with y up. Events between two polls count as one frame: a mouse click fits into a
 * single poll, while a finger's tap is spread over two. Fingers fill the mouse fields as well, so
 * code that reads only the mouse still works with touch.
 */
#include <gtest/gtest.h>

#include "engine/window/SdlPointerSource.h"

namespace {

using engine::TouchPhase;

// The button's state field stays zero, so the event type alone tells a press from a release.
// SDL_TOUCH_MOUSEID as `which` marks a mouse event that SDL made from a touch.
SDL_Event MouseButton(Uint32 type, int x, int y, Uint32 which = 0) {
  SDL_Event e{};
  e.type = type;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.which = which;
  e.button.x = x;
  e.button.y = y;
  return e;
}

SDL_Event Finger(Uint32 type, SDL_FingerID id, float x, float y) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.fingerId = id;
  e.tfinger.x = x;
  e.tfinger.y = y;
  return e;
}

// A 100 × 200 window on a screen of twice the density.
engine::SdlPointerSource HighDensity() {
  engine::SdlPointerSource source;
  // Window size, size in pixels, then the area in pixels as x, y, width and height.
  source.SetViewport({{100, 200}, {200, 400}, {0, 0, 200, 400}});
  return source;
}

TEST(SdlPointerSourceTest, MousePositionsArePixelsFromTheBottomLeft) {
  engine::SdlPointerSource source = HighDensity();
  source.HandleEvent(MouseButton(SDL_MOUSEBUTTONDOWN, 10, 20));
  engine::PointerState s = source.Poll(0.0);
  EXPECT_TRUE(s.MouseButtonDown);
  EXPECT_TRUE(s.MouseButtonHeld);
  // (10, 20) doubles to (20, 40) from the top left; measured from the bottom of 400 rows, y is 400
  // - 40 = 360.
  EXPECT_EQ(s.MousePosition, glm::vec2(20.0f, 360.0f));
  EXPECT_TRUE(s.Touches.empty());

  s = source.Poll(0.1);
  EXPECT_FALSE(s.MouseButtonDown);
  EXPECT_TRUE(s.MouseButtonHeld);

  // A click within one frame shows both edges and no hold.
  source.HandleEvent(MouseButton(SDL_MOUSEBUTTONUP, 10, 20));
  // The release above ends the earlier press, so this one starts a new click within the same
  // frame.
  source.HandleEvent(MouseButton(SDL_MOUSEBUTTONDOWN, 50, 100));
  source.HandleEvent(MouseButton(SDL_MOUSEBUTTONUP, 50, 100));
  s = source.Poll(0.2);
  EXPECT_TRUE(s.MouseButtonUp);
  EXPECT_FALSE(s.MouseButtonHeld);
  EXPECT_EQ(s.MousePosition, glm::vec2(100.0f, 200.0f));
}

TEST(SdlPointerSourceTest, PositionsAreRelativeToThePortraitArea) {
  engine::SdlPointerSource source;
  source.SetViewport({{400, 200}, {400, 200}, {154, 0, 92, 200}});
  EXPECT_EQ(source.FromWindow(154.0f, 0.0f), glm::vec2(0.0f, 200.0f));
  // Normalized positions span the whole window, not the area: 0.5 · 400 = 200, less the area's
  // left edge at 154, gives 46, and 1.0 is the bottom edge, so y is 0.
  EXPECT_EQ(source.FromNormalized(0.5f, 1.0f), glm::vec2(46.0f, 0.0f));
}

TEST(SdlPointerSourceTest, TouchesShowEveryPhaseForAFrameAndDriveTheMouse) {
  engine::SdlPointerSource source = HighDensity();
  // A tap inside one frame: Began now, Ended next frame, then nothing.
  source.HandleEvent(Finger(SDL_FINGERDOWN, 77, 0.25f, 0.75f));
  source.HandleEvent(Finger(SDL_FINGERUP, 77, 0.25f, 0.75f));
  engine::PointerState s = source.Poll(0.0);
  ASSERT_EQ(s.Touches.size(), 1u);
  EXPECT_EQ(s.Touches[0].Phase, TouchPhase::Began);
  // SDL's finger id 77 is replaced by a small number counted from 0.
  EXPECT_EQ(s.Touches[0].FingerId, 0);
  EXPECT_EQ(s.Touches[0].Position, glm::vec2(50.0f, 100.0f));
  EXPECT_TRUE(s.MouseButtonDown);
  EXPECT_EQ(s.MousePosition, glm::vec2(50.0f, 100.0f));
  s = source.Poll(0.1);
  ASSERT_EQ(s.Touches.size(), 1u);
  EXPECT_EQ(s.Touches[0].Phase, TouchPhase::Ended);
  EXPECT_TRUE(s.MouseButtonUp);
  EXPECT_TRUE(source.Poll(0.2).Touches.empty());

  // Two fingers: ids 0 and 1; moved and still fingers; the first finger's id is reused.
  source.HandleEvent(Finger(SDL_FINGERDOWN, 5, 0.1f, 0.1f));
  source.HandleEvent(Finger(SDL_FINGERDOWN, 6, 0.9f, 0.9f));
  s = source.Poll(0.3);
  ASSERT_EQ(s.Touches.size(), 2u);
  EXPECT_EQ(s.Touches[1].FingerId, 1);
  source.HandleEvent(Finger(SDL_FINGERMOTION, 5, 0.2f, 0.1f));
  s = source.Poll(0.4);
  EXPECT_EQ(s.Touches[0].Phase, TouchPhase::Moved);
  EXPECT_EQ(s.Touches[1].Phase, TouchPhase::Stationary);
  EXPECT_TRUE(s.MouseButtonHeld);
  // With two fingers down the mouse follows the first: (0.2, 0.1) becomes (40, 360).
  EXPECT_EQ(s.MousePosition, s.Touches[0].Position);

  // Losing the window cancels the fingers.
  source.CancelAll();
  s = source.Poll(0.5);
  ASSERT_EQ(s.Touches.size(), 2u);
  EXPECT_EQ(s.Touches[0].Phase, TouchPhase::Cancelled);
  EXPECT_TRUE(source.Poll(0.6).Touches.empty());
}

TEST(SdlPointerSourceTest, MouseEventsMadeUpFromTouchesAreIgnored) {
  engine::SdlPointerSource source = HighDensity();
  // SDL can report one touch as a finger event and a mouse event; taking both would count the same
  // press twice.
  source.HandleEvent(MouseButton(SDL_MOUSEBUTTONDOWN, 10, 20, SDL_TOUCH_MOUSEID));
  const engine::PointerState s = source.Poll(0.0);
  EXPECT_FALSE(s.MouseButtonDown);
  EXPECT_FALSE(s.MouseButtonHeld);
}

}  // namespace
