/*
 * Checks InputController, which samples an Input source on fixed steps and turns it into press,
 * hold and release flags plus positions, deltas and directions. The fixture's helpers put one
 * pointer state into the source and then step the controller once, so one call stands for one
 * fixed step. The flags depend on the step before as well as on the current state, which makes the
 * order of the calls part of each scenario. One test sets several states between steps to imitate
 * frames that have no fixed step. The last test covers the Normalize helpers on their own.
 */
#include <gtest/gtest.h>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/input/Input.h"
#include "engine/input/PointerState.h"
#include "foundation/InputController.h"
#include "foundation/VectorMath.h"

namespace {

using engine::TouchPhase;

// Compares axis by axis within 1e-5, because the normalized values are not exact in floating
// point. A failed axis does not stop the test, and the label tells which of several vectors was
// wrong.
void ExpectVec(const glm::vec3& actual, const glm::vec3& expected, const char* what) {
  EXPECT_NEAR(actual.x, expected.x, 1e-5f) << what;
  EXPECT_NEAR(actual.y, expected.y, 1e-5f) << what;
  EXPECT_NEAR(actual.z, expected.z, 1e-5f) << what;
}

// A 1000 x 2000 touch screen stepped one fixed step at a time.
class InputControllerTest : public ::testing::Test {
 protected:
  void StepTouch(TouchPhase phase, float x, float y) {
    engine::PointerState state;
    state.Touches.push_back(engine::Touch{0, phase, glm::vec2(x, y)});
    input.SetState(state);
    // The state goes in first, since the step reads whatever the source holds at that moment.
    controller.ManualFixedUpdate();
  }
  void StepNoTouch() {
    // A default state has no touches and no mouse button set, which the controller sees as the
    // pointer being up.
    input.SetState(engine::PointerState{});
    controller.ManualFixedUpdate();
  }
  void StepMouse(bool down, bool held, bool up, float x, float y) {
    engine::PointerState state;
    state.MouseButtonDown = down;
    state.MouseButtonHeld = held;
    state.MouseButtonUp = up;
    state.MousePosition = glm::vec2(x, y);
    input.SetState(state);
    controller.ManualFixedUpdate();
  }

  // The controller is constructed from this input, so the input has to be declared, and thereby
  // constructed, first.
  engine::Input input{1000, 2000};
  Utilities::InputController controller{input};
};

TEST_F(InputControllerTest, TouchHeldFromTheFirstStepIsAPressWithoutDrag) {
  StepTouch(TouchPhase::Began, 100.0f, 200.0f);

  EXPECT_TRUE(controller.IsPressed());
  EXPECT_TRUE(controller.IsDown());
  // The step of the press is down but not yet a move, so the delta, the diff and both axes are
  // still zero.
  EXPECT_FALSE(controller.IsMove());
  EXPECT_FALSE(controller.IsUp());
  EXPECT_FALSE(controller.IsReleased());
  ExpectVec(controller.PressedPosition(), {100.0f, 200.0f, 0.0f}, "pressed position");
  // The position is divided by the screen size axis by axis: 100 / 1000 and 200 / 2000 both give
  // 0.1.
  ExpectVec(controller.NormalizedInputPosition(), {0.1f, 0.1f, 0.0f}, "normalized position");
  ExpectVec(controller.DeltaInputPosition(), glm::vec3(0.0f), "delta");
  ExpectVec(controller.DiffPressedInputPosition(), glm::vec3(0.0f), "diff");
  ExpectVec(controller.Direction(), glm::vec3(0.0f), "direction");
  EXPECT_EQ(controller.InputForwardAxis(), 0.0f);
  EXPECT_EQ(controller.InputRightAxis(), 0.0f);

  StepTouch(TouchPhase::Stationary, 100.0f, 200.0f);
  EXPECT_FALSE(controller.IsPressed()) << "a press lasts one step";
  EXPECT_TRUE(controller.IsMove());
}

TEST_F(InputControllerTest, ReleaseIsReportedOnceAndNeverOnTheFirstStep) {
  StepNoTouch();
  // Up is a state and released is a change. With no earlier step that was down there is nothing to
  // release, so the first step reports up alone.
  EXPECT_TRUE(controller.IsUp());
  EXPECT_FALSE(controller.IsReleased());
  EXPECT_FALSE(controller.IsDown());
  // Until a touch has been seen the normalized position is the middle of the screen, not the
  // corner at zero.
  ExpectVec(controller.NormalizedInputPosition(), glm::vec3(0.5f), "untouched normalized position");

  StepTouch(TouchPhase::Began, 10.0f, 10.0f);
  EXPECT_FALSE(controller.IsReleased());
  StepNoTouch();
  // Released is true for the one step that follows a down step; the next step without a touch
  // clears it again.
  EXPECT_TRUE(controller.IsReleased());
  EXPECT_FALSE(controller.IsPressed());
  StepNoTouch();
  EXPECT_FALSE(controller.IsReleased());
}

TEST_F(InputControllerTest, DragOneStepAfterThePress) {
  StepTouch(TouchPhase::Began, 100.0f, 200.0f);
  StepTouch(TouchPhase::Moved, 130.0f, 160.0f);

  EXPECT_TRUE(controller.IsMove());
  ExpectVec(controller.BeforeInputPosition(), {100.0f, 200.0f, 0.0f}, "before position");
  ExpectVec(controller.DeltaInputPosition(), {30.0f, -40.0f, 0.0f}, "delta");
  // Each axis is divided by its own screen side, so 30 / 1000 gives 0.03 and -40 / 2000 gives
  // -0.02. The normalized vector therefore points another way than the one in pixels.
  ExpectVec(controller.DeltaInputPositionNormalizedScreen(), {0.03f, -0.02f, 0.0f}, "delta normalized");
  ExpectVec(controller.DiffPressedInputPosition(), {30.0f, -40.0f, 0.0f}, "diff");
  ExpectVec(controller.DiffPressedInputPositionNormalizedScreen(), {0.03f, -0.02f, 0.0f}, "diff normalized");
  // The drag (30, -40) is 50 long, which gives 30 / 50 = 0.6 and -40 / 50 = -0.8.
  ExpectVec(controller.Direction(), {0.6f, -0.8f, 0.0f}, "direction");
  ExpectVec(controller.DeltaDirection(), {0.6f, -0.8f, 0.0f}, "delta direction");
  // This maps the screen to the range -1 to 1 with zero in the middle: 0.13 * 2 - 1 = -0.74 and
  // 0.08 * 2 - 1 = -0.84.
  ExpectVec(controller.NormalizedCentroidInputPosition(), {-0.74f, -0.84f, 0.0f}, "centroid");
  // The axes carry just the sign of the drag: y went down by 40, so forward is -1, and x went up
  // by 30, so right is 1.
  EXPECT_EQ(controller.InputForwardAxis(), -1.0f);
  EXPECT_EQ(controller.InputRightAxis(), 1.0f);

  // The diff is measured from the press, the delta from the previous step.
  StepTouch(TouchPhase::Moved, 130.0f, 170.0f);
  ExpectVec(controller.DeltaInputPosition(), {0.0f, 10.0f, 0.0f}, "second delta");
  ExpectVec(controller.DiffPressedInputPosition(), {30.0f, -30.0f, 0.0f}, "second diff");
  ExpectVec(controller.DeltaDirection(), {0.0f, 1.0f, 0.0f}, "second delta direction");
}

TEST_F(InputControllerTest, TouchHeldStillHasNoDirectionButPositiveAxes) {
  StepTouch(TouchPhase::Began, 100.0f, 200.0f);
  StepTouch(TouchPhase::Stationary, 100.0f, 200.0f);

  ExpectVec(controller.Direction(), glm::vec3(0.0f), "direction");
  ExpectVec(controller.DeltaDirection(), glm::vec3(0.0f), "delta direction");
  // While the touch is held a drag of exactly zero counts as positive, so both axes read 1
  // although the direction is zero. Code that uses the axes can't take 1 as proof of movement.
  EXPECT_EQ(controller.InputForwardAxis(), 1.0f);
  EXPECT_EQ(controller.InputRightAxis(), 1.0f);
}

TEST_F(InputControllerTest, AfterReleaseDragValuesClearButPositionsAndDeltaDirectionStay) {
  StepTouch(TouchPhase::Began, 100.0f, 200.0f);
  StepTouch(TouchPhase::Moved, 130.0f, 160.0f);
  StepNoTouch();

  EXPECT_TRUE(controller.IsReleased());
  // With no touch left there is no new position to read, so the last one stays and the values
  // derived from it stay too.
  ExpectVec(controller.InputPosition(), {130.0f, 160.0f, 0.0f}, "position");
  ExpectVec(controller.NormalizedInputPosition(), {0.13f, 0.08f, 0.0f}, "normalized position");
  ExpectVec(controller.NormalizedCentroidInputPosition(), {-0.74f, -0.84f, 0.0f}, "centroid");
  ExpectVec(controller.DeltaInputPosition(), glm::vec3(0.0f), "delta");
  ExpectVec(controller.DiffPressedInputPositionNormalizedScreen(), glm::vec3(0.0f), "diff normalized");
  ExpectVec(controller.Direction(), glm::vec3(0.0f), "direction");
  // Unlike Direction, this keeps its last value after the release, although the delta it came from
  // is back to zero.
  ExpectVec(controller.DeltaDirection(), {0.6f, -0.8f, 0.0f}, "delta direction");
  EXPECT_EQ(controller.InputForwardAxis(), 0.0f);
  EXPECT_EQ(controller.InputRightAxis(), 0.0f);
}

TEST_F(InputControllerTest, CancelledTouchIsUpAndEndedTouchIsStillDown) {
  StepTouch(TouchPhase::Began, 100.0f, 200.0f);
  StepTouch(TouchPhase::Ended, 120.0f, 200.0f);
  // The ended phase still counts as down and its position is taken, so the release is due on the
  // step after it.
  EXPECT_TRUE(controller.IsDown());
  EXPECT_TRUE(controller.IsMove());
  ExpectVec(controller.InputPosition(), {120.0f, 200.0f, 0.0f}, "ended position");

  StepTouch(TouchPhase::Cancelled, 500.0f, 500.0f);
  EXPECT_TRUE(controller.IsUp());
  EXPECT_FALSE(controller.IsDown());
  EXPECT_TRUE(controller.IsReleased());
  // A cancelled touch ends the press at once and its position (500, 500) is ignored.
  ExpectVec(controller.InputPosition(), {120.0f, 200.0f, 0.0f}, "cancelled position");
}

TEST_F(InputControllerTest, DesktopReadsMouseButtonZeroAndIgnoresTouches) {
  // From here the mouse is read in place of touches, so the touch sent next must leave the
  // controller up.
  input.SetMouseDesktop(true);

  StepTouch(TouchPhase::Began, 300.0f, 300.0f);
  EXPECT_FALSE(controller.IsDown());

  // Down without held is enough to count as a press.
  StepMouse(true, false, false, 100.0f, 200.0f);
  EXPECT_TRUE(controller.IsPressed());
  ExpectVec(controller.PressedPosition(), {100.0f, 200.0f, 0.0f}, "pressed position");

  StepMouse(false, true, false, 130.0f, 160.0f);
  EXPECT_TRUE(controller.IsMove());
  ExpectVec(controller.Direction(), {0.6f, -0.8f, 0.0f}, "direction");

  StepMouse(false, false, true, 140.0f, 150.0f);
  EXPECT_TRUE(controller.IsReleased());
  EXPECT_FALSE(controller.IsDown());
  // The step with the button going up still takes the pointer's position. The idle step after it
  // does not, so (900, 900) is left out.
  ExpectVec(controller.InputPosition(), {140.0f, 150.0f, 0.0f}, "release position");

  StepMouse(false, false, false, 900.0f, 900.0f);
  EXPECT_FALSE(controller.IsReleased());
  ExpectVec(controller.InputPosition(), {140.0f, 150.0f, 0.0f}, "idle position");
}

// Frames come at 60 a second and fixed steps at 50, so some frames have no step: the step that
// first sees a press may come a frame after it, with the pointer already moved on. The drag must
// still be measured from where the pointer went down, for the mouse and for a touch alike.
TEST_F(InputControllerTest, PressSeenAFrameLateIsMeasuredFromWhereThePointerWentDown) {
  struct Case {
    const char* name;
    bool mouse;
  };
  for (const Case c : {Case{"mouse", true}, Case{"touch", false}}) {
    engine::Input source{1000, 2000};
    source.SetMouseDesktop(c.mouse);
    Utilities::InputController late{source};
    // Fills in the mouse and the touch alike, so one sequence serves both cases. It sets the state
    // without stepping the controller, which is how a frame without a fixed step looks.
    const auto frame = [&](bool began, float x) {
      engine::PointerState state;
      state.MouseButtonDown = began;
      state.MouseButtonHeld = true;
      state.MousePosition = glm::vec2(x, 500.0f);
      state.Touches.push_back(engine::Touch{0, began ? TouchPhase::Began : TouchPhase::Moved, glm::vec2(x, 500.0f)});
      source.SetState(state);
    };
    late.ManualFixedUpdate();  // pointer up
    frame(true, 400.0f);       // the press, in a frame without a fixed step
    frame(false, 350.0f);
    // This step finds the pointer at 350, yet the press has to be reported at 400, where the began
    // frame had it.
    late.ManualFixedUpdate();
    EXPECT_TRUE(late.IsPressed()) << c.name;
    ExpectVec(late.PressedPosition(), {400.0f, 500.0f, 0.0f}, c.name);
    frame(false, 300.0f);
    late.ManualFixedUpdate();
    // 300 - 400 = -100. Measured from the position at the late step it would be just -50.
    ExpectVec(late.DiffPressedInputPosition(), {-100.0f, 0.0f, 0.0f}, c.name);

    // The next press starts afresh, even one whose began frame is missed altogether.
    source.SetState(engine::PointerState{});
    // The controller has to see the pointer up in a step, or the hold that follows would go on
    // with the old press.
    late.ManualFixedUpdate();
    frame(false, 700.0f);
    late.ManualFixedUpdate();
    EXPECT_TRUE(late.IsPressed()) << c.name;
    // With no began frame to go by, the press starts where the step first finds the pointer.
    ExpectVec(late.PressedPosition(), {700.0f, 500.0f, 0.0f}, c.name);
  }
}

TEST(VectorMathTest, NormalizeGivesZeroAtOrBelowTheThreshold) {
  ExpectVec(Utilities::Normalize(glm::vec3(0.0f)), glm::vec3(0.0f), "zero");
  // The threshold itself still counts as zero length; a vector has to be longer than that to be
  // scaled to length 1.
  ExpectVec(Utilities::Normalize(glm::vec3(Utilities::kNormalizeEpsilon, 0.0f, 0.0f)), glm::vec3(0.0f),
            "at threshold");
  ExpectVec(Utilities::Normalize(glm::vec3(0.0f, 2e-5f, 0.0f)), {0.0f, 1.0f, 0.0f}, "just above");
  // The vector is 5 long, so -3 / 5 = -0.6 and 4 / 5 = 0.8.
  const glm::vec2 flat = Utilities::Normalize(glm::vec2(-3.0f, 4.0f));
  EXPECT_NEAR(flat.x, -0.6f, 1e-6f);
  EXPECT_NEAR(flat.y, 0.8f, 1e-6f);
}

}  // namespace
