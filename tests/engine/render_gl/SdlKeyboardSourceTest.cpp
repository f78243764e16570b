/*
 * Feeds hand-made SDL key events to the keyboard source and checks the state that Poll builds from
 * them. Events gathered between two polls form one frame: a press or release shows in the next
 * poll and is gone in the one after, while a held key stays until it is released. The last test
 * reads the same kind of source through Input, where PollFrame takes the place of Poll.
 */
#include <gtest/gtest.h>

#include "engine/input/Input.h"
#include "engine/window/SdlKeyboardSource.h"

namespace {

using engine::KeyCode;
using engine::KeyboardState;

// Only the scancode is set and the key symbol stays zero, so the source has to tell keys apart by
// scancode.
SDL_Event Key(Uint32 type, SDL_Scancode scancode, bool repeat = false) {
  SDL_Event e{};
  e.type = type;
  e.key.keysym.scancode = scancode;
  e.key.repeat = repeat ? 1 : 0;
  return e;
}

bool Down(const KeyboardState& s, KeyCode k) { return s.Down.test(KeyboardState::Index(k)); }
bool Held(const KeyboardState& s, KeyCode k) { return s.Held.test(KeyboardState::Index(k)); }
bool Up(const KeyboardState& s, KeyCode k) { return s.Up.test(KeyboardState::Index(k)); }

TEST(SdlKeyboardSourceTest, LettersGoDownHoldAndUpOncePerPress) {
  engine::SdlKeyboardSource source;
  source.HandleEvent(Key(SDL_KEYDOWN, SDL_SCANCODE_Y));
  source.HandleEvent(Key(SDL_KEYDOWN, SDL_SCANCODE_RETURN));  // not a key the engine reports
  KeyboardState s = source.Poll(0.0);
  EXPECT_TRUE(Down(s, KeyCode::Y));
  EXPECT_TRUE(Held(s, KeyCode::Y));
  // Y alone accounts for this one bit, so Return left no trace in the state.
  EXPECT_EQ(s.Down.count(), 1u);

  source.HandleEvent(Key(SDL_KEYDOWN, SDL_SCANCODE_Y, /*repeat=*/true));
  s = source.Poll(0.1);
  EXPECT_FALSE(Down(s, KeyCode::Y)) << "the OS's key repeat is no new press";
  EXPECT_TRUE(Held(s, KeyCode::Y));

  source.HandleEvent(Key(SDL_KEYUP, SDL_SCANCODE_Y));
  s = source.Poll(0.2);
  EXPECT_TRUE(Up(s, KeyCode::Y));
  EXPECT_FALSE(Held(s, KeyCode::Y));
  s = source.Poll(0.3);
  EXPECT_FALSE(Up(s, KeyCode::Y));

  // A tap inside one frame still shows as down, held and up in that frame.
  source.HandleEvent(Key(SDL_KEYDOWN, SDL_SCANCODE_O));
  source.HandleEvent(Key(SDL_KEYUP, SDL_SCANCODE_O));
  s = source.Poll(0.4);
  EXPECT_TRUE(Down(s, KeyCode::O) && Held(s, KeyCode::O) && Up(s, KeyCode::O));

  // Losing the window releases what is held.
  source.HandleEvent(Key(SDL_KEYDOWN, SDL_SCANCODE_U));
  // This poll uses up the press, so the release below shows in a frame of its own.
  source.Poll(0.5);
  source.ReleaseAll();
  s = source.Poll(0.6);
  EXPECT_TRUE(Up(s, KeyCode::U));
  EXPECT_FALSE(Held(s, KeyCode::U));
}

TEST(SdlKeyboardSourceTest, TheInputReportsTheSourcesKeysEachFrame) {
  engine::Input input;
  auto source = std::make_unique<engine::SdlKeyboardSource>();
  // Input takes ownership of the source; this pointer feeds it events and must not be used after
  // the source is replaced.
  engine::SdlKeyboardSource* keys = source.get();
  input.SetKeyboardSource(std::move(source));
  keys->HandleEvent(Key(SDL_KEYDOWN, SDL_SCANCODE_I));
  input.PollFrame(0.0);
  EXPECT_TRUE(input.GetKeyDown(KeyCode::I));
  EXPECT_TRUE(input.GetKey(KeyCode::I));
  input.PollFrame(0.1);
  EXPECT_FALSE(input.GetKeyDown(KeyCode::I));
  EXPECT_TRUE(input.GetKey(KeyCode::I));
  // The key was still held, yet it reads as up at once, with no PollFrame in between.
  input.SetKeyboardSource(nullptr);
  EXPECT_FALSE(input.GetKey(KeyCode::I)) << "no keyboard, no keys";
  EXPECT_EQ(engine::KeyCodeFromLetter('y'), KeyCode::Y);
  EXPECT_EQ(engine::KeyCodeFromLetter('?'), std::nullopt);
}

}  // namespace
