/*
 * Exercises Utilities::StateMachine by writing each action and event into one journal of strings
 * and comparing it with the expected lines. A request normally waits in the machine until Step
 * applies it, while a request with true as second argument switches inside the call. Wire connects
 * a machine to the journal, so switches made before it leave no lines; several tests use that to
 * reach a starting state quietly. Switch builds the lines expected of a complete switch. Two
 * enumerations are used, one numbered 0 to 3 in order and one with gaps and out of order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "foundation/StateMachine.h"

namespace {

enum class Phase { None, Idle, Run, Dead };
// Enumerators that are not 0, 1, 2, … in order: their states are looked up by search.
enum class Gear : unsigned char { None = 0, High = 9, Low = 4 };

}  // namespace

// Both specialisations must come before the first use of StateMachine with their enumeration,
// because the language does not allow specialising a template after it has been implicitly
// instantiated.
template <>
struct Utilities::EnumTraits<Gear> {
  // Listed in declaration order, so positions 0, 1, 2 hold the values 0, 9, 4: position and value
  // differ for High and Low.
  static constexpr std::array Values{Gear::None, Gear::High, Gear::Low};
  static std::string_view Name(Gear gear) {
    return gear == Gear::High ? "High" : gear == Gear::Low ? "Low" : "None";
  }
};

template <>
struct Utilities::EnumTraits<Phase> {
  static constexpr std::array Values{Phase::None, Phase::Idle, Phase::Run, Phase::Dead};
  static std::string_view Name(Phase phase) {
    switch (phase) {
      case Phase::None:
        return "None";
      case Phase::Idle:
        return "Idle";
      case Phase::Run:
        return "Run";
      case Phase::Dead:
        return "Dead";
    }
    // Not reached through NameOf, which asks for a name only after finding the value in Values.
    return "?";
  }
};

namespace {

using Machine = Utilities::StateMachine<Phase>;
using Traits = Utilities::EnumTraits<Phase>;

std::string NameOf(Phase phase) {
  // Values outside the enumeration show as their number so a journal can tell them apart.
  for (Phase value : Traits::Values) {
    if (value == phase) return std::string(Traits::Name(phase));
  }
  return std::to_string(static_cast<int>(phase));
}

// Every action and callback writes one journal line, so a test reads the whole switch in order.
class StateMachineTest : public ::testing::Test {
 protected:
  // The name is captured by value because the local ends with each loop pass, while the actions
  // run later. They also hold the fixture's this pointer, so a wired machine must not run them
  // after the fixture is gone.
  void Wire(Machine& machine) {
    for (Phase value : Traits::Values) {
      Machine::State* state = machine.GetState(value);
      const std::string name = NameOf(value);
      state->OnEnter = [this, name] { journal.push_back("enter " + name); };
      state->OnLeave = [this, name] { journal.push_back("leave " + name); };
      state->OnUpdate = [this, name] { journal.push_back("update " + name); };
      state->OnFixedUpdate = [this, name] { journal.push_back("fixed " + name); };
    }
    machine.OnBeforeChangeState.Add(
        [this](Phase from, Phase to) { journal.push_back("before " + NameOf(from) + ">" + NameOf(to)); });
    machine.OnSwitchedState.Add(
        [this](Phase from, Phase to) { journal.push_back("switched " + NameOf(from) + ">" + NameOf(to)); });
    machine.OnAfterChangeState.Add([this] { journal.push_back("after"); });
  }

  // Switch("None", "Run") gives before None>Run, leave None, switched None>Run, enter Run, after.
  // It fits only switches where both ends have a state; otherwise the leave or enter line is
  // absent.
  static std::vector<std::string> Switch(const std::string& from, const std::string& to) {
    return {"before " + from + ">" + to, "leave " + from, "switched " + from + ">" + to, "enter " + to,
            "after"};
  }

  Machine machine{Phase::None};
  std::vector<std::string> journal;
};

TEST_F(StateMachineTest, NewMachineRunsItsInitialStateWithoutEnteringIt) {
  Machine idle(Phase::Idle);
  Wire(idle);

  EXPECT_EQ(idle.CurrentState(), Phase::Idle);
  EXPECT_EQ(idle.WillNextState(), Phase::None);
  EXPECT_TRUE(idle.EqualsCurrentState(Phase::Idle));
  // Nothing was requested, so this Step adds no line, and the journal holds just the update and
  // the fixed update.
  idle.Step();
  idle.Update();
  idle.FixedUpdate();
  EXPECT_EQ(journal, (std::vector<std::string>{"update Idle", "fixed Idle"}));
}

TEST_F(StateMachineTest, RequestTakesEffectAtStepWithCallbacksInOrder) {
  Wire(machine);

  machine.ChangeState(Phase::Run);
  EXPECT_EQ(machine.CurrentState(), Phase::None);
  EXPECT_EQ(machine.WillNextState(), Phase::Run);
  EXPECT_TRUE(journal.empty());

  machine.Step();
  EXPECT_EQ(machine.CurrentState(), Phase::Run);
  EXPECT_EQ(machine.WillNextState(), Phase::None);
  EXPECT_EQ(journal, Switch("None", "Run"));

  journal.clear();
  // The first Step used up the request. If it stayed pending, this one would enter Run a second
  // time.
  machine.Step();
  machine.Update();
  EXPECT_EQ(journal, (std::vector<std::string>{"update Run"}));
}

TEST_F(StateMachineTest, LaterRequestReplacesEarlierOneBeforeStep) {
  Wire(machine);

  machine.ChangeState(Phase::Run);
  // There is one pending slot, not a queue: Dead overwrites Run, and the second Step below shows
  // that Run does not come back later.
  machine.ChangeState(Phase::Dead);
  machine.Step();
  machine.Step();

  EXPECT_EQ(machine.CurrentState(), Phase::Dead);
  EXPECT_EQ(journal, Switch("None", "Dead"));
}

TEST_F(StateMachineTest, ImmediateRequestSwitchesWithoutStep) {
  Wire(machine);

  machine.ChangeState(Phase::Run, true);

  EXPECT_EQ(machine.CurrentState(), Phase::Run);
  EXPECT_EQ(machine.WillNextState(), Phase::None);
  EXPECT_EQ(journal, Switch("None", "Run"));
}

TEST_F(StateMachineTest, NoneIsNeverAppliedByStepButIsByImmediateRequest) {
  machine.ChangeState(Phase::Run, true);
  Wire(machine);

  // WillNextState reports None when nothing is pending, so a stored request for None looks the
  // same as no request and Step passes over it.
  machine.ChangeState(Phase::None);
  machine.Step();
  EXPECT_EQ(machine.CurrentState(), Phase::Run);
  EXPECT_TRUE(journal.empty());

  // An immediate request does not go through the pending slot, which makes it the way back to
  // None.
  machine.ChangeState(Phase::None, true);
  EXPECT_EQ(machine.CurrentState(), Phase::None);
  EXPECT_EQ(journal, Switch("Run", "None"));
}

TEST_F(StateMachineTest, RequestingTheCurrentStateLeavesAndEntersItAgain) {
  machine.ChangeState(Phase::Run, true);
  Wire(machine);

  machine.ChangeState(Phase::Run);
  machine.Step();

  EXPECT_EQ(machine.CurrentState(), Phase::Run);
  // The machine must not skip a switch whose target equals the current state; a restart of Run
  // relies on both its leave and its enter action.
  EXPECT_EQ(journal, Switch("Run", "Run"));
}

TEST_F(StateMachineTest, RequestFromEnterActionWaitsForTheNextStep) {
  Wire(machine);
  // Replaces the journal action that Wire set for Run. Step must not clear the pending slot after
  // running OnEnter, or the request for Dead made here would be lost.
  machine.GetState(Phase::Run)->OnEnter = [this] { machine.ChangeState(Phase::Dead); };

  machine.ChangeState(Phase::Run);
  machine.Step();
  EXPECT_EQ(machine.CurrentState(), Phase::Run);
  EXPECT_EQ(machine.WillNextState(), Phase::Dead);

  machine.Step();
  EXPECT_EQ(machine.CurrentState(), Phase::Dead);
}

TEST_F(StateMachineTest, EveryEnumeratorHasItsOwnState) {
  engine::LogCapture log;
  for (Phase value : Traits::Values) {
    Machine::State* state = machine.GetState(value);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->Value(), value);
    EXPECT_EQ(machine.GetState(value), state) << "a state must keep its address";
  }
  // Lookups of valid values must stay silent, since an invalid one is reported as an error.
  EXPECT_TRUE(log.Entries().empty());
}

TEST_F(StateMachineTest, ValueOutsideTheEnumerationHasNoStateAndSwitchesSafely) {
  const auto invalid = static_cast<Phase>(42);
  machine.ChangeState(Phase::Idle, true);
  Wire(machine);
  engine::LogCapture log;

  EXPECT_EQ(machine.GetState(invalid), nullptr);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "invalid state"));

  // The machine accepts 42 as its current value although no state belongs to it. Idle is left but
  // nothing is entered, and on the way back nothing is left, so both switches give four lines
  // instead of five.
  machine.ChangeState(invalid, true);
  machine.Update();
  machine.FixedUpdate();
  machine.ChangeState(Phase::Idle, true);

  EXPECT_EQ(machine.CurrentState(), Phase::Idle);
  EXPECT_EQ(journal, (std::vector<std::string>{"before Idle>42", "leave Idle", "switched Idle>42", "after",
                                               "before 42>Idle", "switched 42>Idle", "enter Idle", "after"}));
  // One error comes from the GetState call above and at least one more from the calls after it.
  // The exact number is left open so that the machine may look up its state more or less often.
  EXPECT_GE(log.Count(engine::LogLevel::Error), 2);
}

TEST(StateMachineLookupTest, EveryEnumeratorHasItsOwnStateAndOtherValuesNone) {
  engine::LogCapture log;
  Utilities::StateMachine<Gear> gears(Gear::None);
  for (Gear value : Utilities::EnumTraits<Gear>::Values) {
    ASSERT_NE(gears.GetState(value), nullptr);
    EXPECT_EQ(gears.GetState(value)->Value(), value);
  }
  int entered = 0;
  gears.GetState(Gear::Low)->OnEnter = [&entered] { ++entered; };
  gears.ChangeState(Gear::Low);
  gears.Step();
  EXPECT_EQ(gears.CurrentState(), Gear::Low);
  EXPECT_EQ(entered, 1);
  // Checked before the invalid lookups below, which fill the same log.
  EXPECT_TRUE(log.Entries().empty());
  // Between and beyond the enumerators, and below the first of a signed enumeration.
  for (int v : {1, 3, 5, 10, 255}) {
    // 1 would be a valid position in the three-entry Values, so a lookup that took the value for
    // an index would wrongly find High here. 255 is the largest value the underlying type holds.
    EXPECT_EQ(gears.GetState(static_cast<Gear>(v)), nullptr) << v;
  }
  Machine phases(Phase::None);
  EXPECT_EQ(phases.GetState(static_cast<Phase>(-1)), nullptr);
  EXPECT_EQ(phases.GetState(static_cast<Phase>(4)), nullptr);
  // Five Gear values and two Phase values were refused, with exactly one error for each.
  EXPECT_EQ(log.Count(engine::LogLevel::Error), 7);
}

}  // namespace
