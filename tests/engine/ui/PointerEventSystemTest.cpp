/*
 * Drives the pointer system through whole frames of made-up input and checks who is clicked. A
 * test sets a mouse or touch state on the world's input and runs one frame; the system then finds
 * the topmost target under the pointer, tells its observers and, on a release over the button that
 * was pressed, fires that button's OnClick. Buttons made by the fixture write to a click count and
 * to a log which observers can share, so both the result and the order can be compared. Each press
 * needs a later frame with the release, except for a tap, which carries both.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/ui/Canvas.h"
#include "engine/ui/PointerEventSystem.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIRect.h"
#include "engine/ui/UIText.h"
#include "tests/support/TestWorld.h"

namespace {

// One frame of the mouse: what the button did and where it is.
enum class Act { Idle, Down, Hold, Up, Tap };
// x and y are screen pixels from the bottom left, as for the elements.
struct Frame {
  Act act;
  float x;
  float y;
};

// Records the events it sees into a shared log, and the events themselves.
class Recorder : public engine::Component, public engine::IPointerObserver {
 public:
  // The event is copied, so tests can look at each frame's data after the frame has passed. The
  // log is optional: with no log set, only `events` grows.
  void OnPointerEvent(const engine::PointerEventData& event) override {
    events.push_back(event);
    if (log) log->push_back(tag + (event.ReleasedThisFrame ? " release" : " event"));
  }
  std::vector<engine::PointerEventData> events;
  std::vector<std::string>* log = nullptr;
  std::string tag = "observer";
  // Holds the observer's place in the chain; resetting it takes the observer out.
  engine::EventSubscription subscription;
};

// A screen of 1080x1920 and a canvas authored for it: one canvas unit is one pixel.
class PointerTest : public ::testing::Test {
 protected:
  PointerTest() {
    canvasObject = &Scene().CreateObject("Canvas");
    canvas = &canvasObject->AddComponent<engine::Canvas>();
  }
  engine::Scene& Scene() { return world.GetScene(); }
  engine::PointerEventSystem& System() { return engine::PointerEventSystem::Of(Scene()); }

  // An element covering [min, max] in its parent's space, anchored at the parent's bottom left.
  engine::SceneObject& Element(engine::SceneObject& parent, const std::string& name, glm::vec2 min,
                               glm::vec2 max) {
    engine::SceneObject& object = Scene().CreateObject(name, &parent.GetTransform());
    auto& rect = object.AddComponent<engine::UIRect>();
    // With anchors and pivot at the bottom left, the anchored position is simply `min` and the
    // size is `max - min`.
    rect.SetAnchors({0, 0}, {0, 0});
    rect.SetPivot({0, 0});
    rect.SetAnchoredPosition(min);
    rect.SetSizeDelta(max - min);
    return object;
  }
  // An image with a button that counts its clicks under its name.
  engine::SceneObject& Button(engine::SceneObject& parent, const std::string& name, glm::vec2 min,
                              glm::vec2 max) {
    engine::SceneObject& object = Element(parent, name, min, max);
    object.AddComponent<engine::UIImage>();
    // `name` is captured by value because the callback outlives this call and the argument it
    // refers to. `this` stays valid as the fixture owns the world.
    object.AddComponent<engine::UIButton>().OnClick.Add([this, name] {
      ++clicks[name];
      log.push_back("click " + name);
    });
    return object;
  }

  // Turns an act into the three button flags and runs one frame with them. Down also counts as
  // held; Tap sets down and up together without held, as when both happen between two frames; Idle
  // sets none. The state must be set before the frame runs, since that frame reads it.
  void Mouse(Act act, glm::vec2 position) {
    engine::PointerState state;
    state.MousePosition = position;
    state.MouseButtonDown = act == Act::Down || act == Act::Tap;
    state.MouseButtonHeld = act == Act::Down || act == Act::Hold;
    state.MouseButtonUp = act == Act::Up || act == Act::Tap;
    world.input.SetState(state);
    world.Frames(1);
  }
  void Play(const std::vector<Frame>& frames) {
    for (const Frame& f : frames) Mouse(f.act, {f.x, f.y});
    // A closing frame with the button up and the pointer in the corner ends a press that the
    // frames left open, so it cannot leak into the next sequence. It also means that playing n
    // frames produces n + 1 events.
    Mouse(Act::Idle, {0, 0});
  }
  // The finger has the fixed id 7, so successive calls continue the same touch. The whole input
  // state is replaced each time: a later Mouse call carries no touches, which is how a finger
  // vanishes.
  void Touch(engine::TouchPhase phase, glm::vec2 position, glm::vec2 mouse = {0, 0}) {
    engine::PointerState state;
    state.MousePosition = mouse;
    state.Touches.push_back({7, phase, position});
    world.input.SetState(state);
    world.Frames(1);
  }
  // Clicks at a point; returns who was clicked ("" for nobody).
  std::string ClickAt(glm::vec2 p) {
    // Clearing is needed for more than the counts: reading clicks["A"] in a test inserts an entry
    // of zero, and the loop below would name it as clicked.
    clicks.clear();
    Play({{Act::Down, p.x, p.y}, {Act::Up, p.x, p.y}});
    std::string who;
    // Names are joined in alphabetical order and counts are ignored, so a double click looks like
    // a single one here; tests that care check `clicks` as well.
    for (const auto& [name, count] : clicks) who += name;
    return who;
  }

  testing_support::TestWorld world;
  engine::SceneObject* canvasObject = nullptr;
  engine::Canvas* canvas = nullptr;
  std::map<std::string, int> clicks;
  std::vector<std::string> log;
};

TEST_F(PointerTest, PressAndReleaseOnTheSameButtonClicks) {
  Button(*canvasObject, "A", {100, 100}, {300, 300});
  Button(*canvasObject, "B", {500, 100}, {700, 300});
  struct Case {
    const char* name;
    std::vector<Frame> frames;
    int a;
    int b;
  };
  // A click needs press and release on the same button, and what happens in between does not
  // matter: leaving A and coming back still clicks. The edge case presses on A's upper right
  // corner (300, 300) and releases on its lower left (100, 100), so both limits are inclusive.
  const Case cases[] = {
      {"press and release on A", {{Act::Down, 200, 200}, {Act::Up, 200, 200}}, 1, 0},
      {"drag inside A", {{Act::Down, 110, 110}, {Act::Hold, 250, 250}, {Act::Up, 290, 290}}, 1, 0},
      {"edges belong to the button", {{Act::Down, 300, 300}, {Act::Up, 100, 100}}, 1, 0},
      {"a tap within one frame", {{Act::Tap, 200, 200}}, 1, 0},
      {"press on A, release on B", {{Act::Down, 200, 200}, {Act::Up, 600, 200}}, 0, 0},
      {"leave A and come back", {{Act::Down, 200, 200}, {Act::Hold, 400, 200}, {Act::Up, 200, 200}}, 1, 0},
      {"press on nothing, release on A", {{Act::Down, 400, 400}, {Act::Up, 200, 200}}, 0, 0},
      {"held, never released", {{Act::Down, 200, 200}, {Act::Hold, 200, 200}, {Act::Hold, 200, 200}}, 0, 0},
      {"one click each",
       {{Act::Down, 200, 200}, {Act::Up, 200, 200}, {Act::Down, 600, 200}, {Act::Up, 600, 200}},
       1,
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both buttons are shared by all cases, so the counts start again for each.
    clicks.clear();
    Play(c.frames);
    // Held cases end with the idle frame of Play: a release that is over nothing.
    EXPECT_EQ(clicks["A"], c.a);
    EXPECT_EQ(clicks["B"], c.b);
  }
}

TEST_F(PointerTest, TopmostTargetWinsAndSkippedElementsLetTheHitThrough) {
  // Over is a child of Under, so it is drawn (and hit) on top of it.
  struct Case {
    const char* name;
    // The changes are generic lambdas, where GetComponent is a dependent name; this is why the
    // calls below need the `template` keyword.
    std::function<void(engine::SceneObject& under, engine::SceneObject& over)> change;
    const char* clicked;
  };
  // Two cases look alike but differ. A disabled button is passed over: its image is still hit, and
  // the click goes on to the button of the parent. A button that is not interactable still takes
  // the hit, so nobody is clicked, not even the parent below it.
  const Case cases[] = {
      {"as built", [](auto&, auto&) {}, "Over"},
      {"top object inactive", [](auto&, auto& over) { over.SetActive(false); }, "Under"},
      {"top image disabled",
       [](auto&, auto& over) { over.template GetComponent<engine::UIImage>()->SetEnabled(false); }, "Under"},
      {"top image not a raycast target",
       [](auto&, auto& over) { over.template GetComponent<engine::UIImage>()->SetRaycastTarget(false); },
       "Under"},
      {"top button disabled: its image hits the button above",
       [](auto&, auto& over) { over.template GetComponent<engine::UIButton>()->SetEnabled(false); }, "Under"},
      {"top button not interactable takes the hit",
       [](auto&, auto& over) { over.template GetComponent<engine::UIButton>()->SetInteractable(false); }, ""},
      {"top picture scaled to nothing",
       [](auto&, auto& over) {
         over.GetTransform().SetLocalScale({0, 0, 1});
       },
       "Under"},
      {"parent inactive hides both", [](auto& under, auto&) { under.SetActive(false); }, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine::SceneObject& under = Button(*canvasObject, "Under", {100, 100}, {500, 500});
    // Positions are relative to the parent, so Over covers 200..400 on the screen, and the click
    // at (300, 300) is inside both.
    engine::SceneObject& over = Button(under, "Over", {100, 100}, {300, 300});
    c.change(under, over);
    EXPECT_EQ(ClickAt({300, 300}), c.clicked);
    // Takes the child along, so the next case starts with an empty canvas.
    Scene().DestroyImmediate(under);
  }
  Button(*canvasObject, "Under", {100, 100}, {500, 500});
  // A disabled canvas takes its elements out of the hit test although they are active themselves.
  canvas->SetEnabled(false);
  EXPECT_EQ(ClickAt({300, 300}), "");
}

TEST_F(PointerTest, LaterSiblingsAndHigherCanvasesAreOnTop) {
  Button(*canvasObject, "First", {0, 0}, {400, 400});
  Button(*canvasObject, "Second", {200, 200}, {600, 600});
  // The two overlap in 200..400, where the later sibling wins; (100, 100) lies in First alone.
  EXPECT_EQ(ClickAt({300, 300}), "Second");
  EXPECT_EQ(ClickAt({100, 100}), "First");

  // A second canvas made later: above by default, below with a lower sorting order.
  engine::SceneObject& otherObject = Scene().CreateObject("Other");
  auto& other = otherObject.AddComponent<engine::Canvas>();
  // Covers the whole screen, so each result below depends only on the order of the canvases.
  Button(otherObject, "Popup", {0, 0}, {1080, 1920});
  EXPECT_EQ(ClickAt({300, 300}), "Popup");
  other.SetSortingOrder(-1);
  EXPECT_EQ(ClickAt({300, 300}), "Second");

  // A canvas drawn by a camera lies under every overlay, whatever its order, while its camera lives.
  engine::SceneObject& camera = Scene().CreateObject("Camera");
  other.SetRenderMode(engine::CanvasRenderMode::ScreenSpaceCamera);
  other.SetWorldCamera(&camera);
  other.SetSortingOrder(5);
  EXPECT_EQ(ClickAt({300, 300}), "Second");
  // Without its camera the canvas counts as an overlay again, and now its sorting order of 5 puts
  // it on top.
  Scene().Destroy(camera);
  EXPECT_EQ(ClickAt({300, 300}), "Popup");

  otherObject.SetActive(false);
  EXPECT_EQ(ClickAt({300, 300}), "Second");
}

TEST_F(PointerTest, LabelsRouteToTheirButtonOnlyWhenTheyAreTargets) {
  // Has no image, so that a button without a picture of its own is tested; this is why the Button
  // helper is not used.
  engine::SceneObject& retry = Element(*canvasObject, "Retry", {100, 100}, {500, 300});
  retry.AddComponent<engine::UIButton>().OnClick.Add([this] { ++clicks["Retry"]; });
  // Covers the button exactly, so any point on the button is also on the label.
  engine::SceneObject& label = Element(retry, "Label", {0, 0}, {400, 200});
  auto& text = label.AddComponent<engine::UIText>();
  engine::SceneObject& hud = Element(*canvasObject, "Timer", {600, 1700}, {1000, 1900});
  hud.AddComponent<engine::UIText>().SetText("2:00");

  // A bare button is hit over its own rectangle; a HUD label is not a control.
  EXPECT_TRUE(System().IsPointerOverUI({300, 200}));
  EXPECT_FALSE(System().IsPointerOverUI({800, 1800}));
  EXPECT_EQ(System().Raycast({300, 200}).Object, &retry);
  EXPECT_EQ(ClickAt({300, 200}), "Retry");

  // Now the label itself is the object hit, and the button is found by going up from it to its
  // parent. Raycast reports the object that was hit, ButtonAt the button that will get the click.
  text.SetRaycastTarget(true);
  EXPECT_EQ(System().Raycast({300, 200}).Object, &label);
  EXPECT_EQ(System().ButtonAt({300, 200}), retry.GetComponent<engine::UIButton>());
  EXPECT_EQ(ClickAt({300, 200}), "Retry");
  EXPECT_FALSE(System().IsPointerOverUI({50, 50}));
}

TEST_F(PointerTest, ObserversSeeEveryEventBeforeTheButtonsAndConsumeNothing) {
  Button(*canvasObject, "A", {100, 100}, {300, 300});
  auto& first = Scene().CreateObject("First").AddComponent<Recorder>();
  auto& second = Scene().CreateObject("Second").AddComponent<Recorder>();
  // Observers are told in the order they were added, which the expected log depends on.
  first.subscription = System().AddObserver(first);
  second.subscription = System().AddObserver(second);
  first.log = &log;
  second.log = &log;
  second.tag = "second";

  // Five frames: idle, press, drag, release, idle. The arrays further down have one entry for
  // each.
  Mouse(Act::Idle, {10, 10});
  Mouse(Act::Down, {200, 200});
  Mouse(Act::Hold, {250, 220});
  Mouse(Act::Up, {250, 220});
  Mouse(Act::Idle, {250, 220});

  EXPECT_EQ(clicks["A"], 1);
  // Two entries per frame, plus the click. The click comes after both release entries of its
  // frame, so an observer sees the release before the button acts on it.
  const std::vector<std::string> expected = {"observer event",   "second event",   "observer event",
                                             "second event",     "observer event", "second event",
                                             "observer release", "second release", "click A",
                                             "observer event",   "second event"};
  EXPECT_EQ(log, expected);

  ASSERT_EQ(first.events.size(), 5u);
  // The button counts as pressed in the press and drag frames but no longer in the release frame,
  // where only ReleasedThisFrame is set.
  const bool pressed[] = {false, true, true, false, false};
  const bool went_down[] = {false, true, false, false, false};
  const bool went_up[] = {false, false, false, true, false};
  for (size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    const engine::PointerEventData& e = first.events[i];
    EXPECT_EQ(e.IsPressed, pressed[i]);
    EXPECT_EQ(e.PressedThisFrame, went_down[i]);
    EXPECT_EQ(e.ReleasedThisFrame, went_up[i]);
    EXPECT_EQ(e.ScreenSize, glm::ivec2(1080, 1920));
    // The mouse has the id -1, which keeps it apart from touches, such as the 7 used by Touch.
    EXPECT_EQ(e.PointerId, -1);
    if (i > 0) {
      // Idle frames produce an event too, so there are no gaps in the numbering.
      EXPECT_EQ(e.Frame, first.events[i - 1].Frame + 1);
    }
  }
  // The drag goes from (200, 200) to (250, 220). The press position, checked next, stays where the
  // press began, even on release.
  EXPECT_EQ(first.events[2].Delta, glm::vec2(50, 20));
  EXPECT_EQ(first.events[3].PressPosition, glm::vec2(200, 200));
}

TEST_F(PointerTest, ObserversLeaveTheChainWhenInactiveUnsubscribedOrDestroyed) {
  engine::SceneObject& object = Scene().CreateObject("Observer");
  auto& recorder = object.AddComponent<Recorder>();
  // Held through the next four frames: an inactive object or a disabled component is skipped but
  // keeps its place. Only the first and last of those frames reach it, hence 2 events.
  recorder.subscription = System().AddObserver(recorder);
  Mouse(Act::Idle, {0, 0});
  object.SetActive(false);
  Mouse(Act::Idle, {0, 0});
  object.SetActive(true);
  recorder.SetEnabled(false);
  Mouse(Act::Idle, {0, 0});
  recorder.SetEnabled(true);
  Mouse(Act::Idle, {0, 0});
  EXPECT_EQ(recorder.events.size(), 2u);

  recorder.subscription.Reset();
  Mouse(Act::Idle, {0, 0});
  EXPECT_EQ(recorder.events.size(), 2u);

  // Destroyed with its subscription still held: the chain must not call it again (the sanitizers
  // catch a call into the dead one), and the rest of the chain carries on.
  auto& survivor = Scene().CreateObject("Survivor").AddComponent<Recorder>();
  recorder.subscription = System().AddObserver(recorder);
  survivor.subscription = System().AddObserver(survivor);
  // From here on `recorder` is a dangling reference and must not be used.
  Scene().DestroyImmediate(object);
  Mouse(Act::Down, {0, 0});
  Mouse(Act::Up, {0, 0});
  EXPECT_EQ(survivor.events.size(), 2u);
}

TEST_F(PointerTest, TouchesClickUnlessCancelledAndWinOverTheMouse) {
  Button(*canvasObject, "A", {100, 100}, {300, 300});
  // The mouse is parked at (900, 900), away from the button, so the click can only come from the
  // touch.
  Touch(engine::TouchPhase::Began, {200, 200}, {900, 900});
  Touch(engine::TouchPhase::Moved, {210, 210}, {900, 900});
  Touch(engine::TouchPhase::Ended, {210, 210}, {900, 900});
  EXPECT_EQ(clicks["A"], 1);
  EXPECT_EQ(System().LastEvent().PointerId, 7);

  Touch(engine::TouchPhase::Began, {200, 200});
  Touch(engine::TouchPhase::Stationary, {200, 200});
  Touch(engine::TouchPhase::Cancelled, {200, 200});
  // A cancelled touch is a release with IsCancelled set. Observers learn that the press is over,
  // but no button is clicked and the count stays at 1.
  EXPECT_TRUE(System().LastEvent().IsCancelled);
  EXPECT_TRUE(System().LastEvent().ReleasedThisFrame);
  EXPECT_EQ(clicks["A"], 1);

  // A touch that vanishes without an Ended frame ends the press, without a click: where the finger
  // left is unknown.
  Touch(engine::TouchPhase::Began, {200, 200});
  // The mouse rests over A here, so a click would follow if its position were taken for that of
  // the lost finger.
  Mouse(Act::Idle, {200, 200});
  EXPECT_TRUE(System().LastEvent().ReleasedThisFrame);
  EXPECT_TRUE(System().LastEvent().IsCancelled);
  EXPECT_EQ(clicks["A"], 1);
  // The lost touch leaves nothing behind: a normal click works right after it.
  EXPECT_EQ(ClickAt({200, 200}), "A");
}

TEST_F(PointerTest, AButtonDestroyedOrDisabledBetweenPressAndReleaseIsNotClicked) {
  engine::SceneObject& a = Button(*canvasObject, "A", {100, 100}, {300, 300});
  Mouse(Act::Down, {200, 200});
  a.GetComponent<engine::UIButton>()->SetInteractable(false);
  // Whether the button may be clicked is decided at the release, not at the press.
  Mouse(Act::Up, {200, 200});
  EXPECT_EQ(clicks["A"], 0);

  // Replaced at once by a new button in the same place: the press belonged to the old one.
  a.GetComponent<engine::UIButton>()->SetInteractable(true);
  Mouse(Act::Down, {200, 200});
  // Destroyed at once and not at the end of a frame, so the release finds only the new button at
  // this spot.
  Scene().DestroyImmediate(a);
  Button(*canvasObject, "Replacement", {100, 100}, {300, 300});
  Mouse(Act::Up, {200, 200});
  EXPECT_EQ(clicks["Replacement"], 0);
  // A press that starts on the new button does click it.
  EXPECT_EQ(ClickAt({200, 200}), "Replacement");
}

// Processes the pointer itself during the frame, as a scene may.
class EarlyProcessor : public engine::Component {
 public:
  // Hands over the same input that the frame's regular processing uses, so the system gets it
  // twice in one frame.
  void Update() override { engine::PointerEventSystem::Of(GetScene()).Process(GetRuntime().Input); }
};

TEST_F(PointerTest, AFrameIsProcessedOnceEvenWhenTheSceneProcessesItEarly) {
  Button(*canvasObject, "A", {100, 100}, {300, 300});
  auto& recorder = Scene().CreateObject("Observer").AddComponent<Recorder>();
  recorder.subscription = System().AddObserver(recorder);
  Scene().CreateObject("Early").AddComponent<EarlyProcessor>();
  EXPECT_EQ(ClickAt({200, 200}), "A");
  // ClickAt does not show how often a button was clicked, so the count is checked separately.
  EXPECT_EQ(clicks["A"], 1);
  // Press, release and the closing idle frame of Play make 3 events; processing each frame twice
  // would give 6.
  EXPECT_EQ(recorder.events.size(), 3u);
}

}  // namespace
