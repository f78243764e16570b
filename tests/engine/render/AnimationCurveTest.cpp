/*
 * Checks that a curve interpolates between its keys with cubic Hermite segments, holds the end
 * values outside them, and survives reading from and writing to JSON. The first test runs a table
 * of curves built in code. The second reads a small record whose keys are out of order, evaluates
 * it, writes it back, and then expects a misspelt key field to throw.
 */
#include <gtest/gtest.h>

#include <limits>

#include "engine/core/AnimationCurve.h"
#include "engine/core/Json.h"

namespace {

using engine::AnimationCurve;
using engine::Keyframe;

// A record with one curve field, as a configuration asset would hold it.
struct CurveHolder {
  AnimationCurve Curve;
  // Self is a template parameter so that one field list can bind to a const record as well as a
  // mutable one.
  template <class Self, class Visitor>
  static void Fields(Self& self, Visitor& visit) {
    visit("curve", self.Curve);
  }
};

TEST(AnimationCurveTest, EvaluatesHermiteSegmentsAndClampsOutside) {
  struct Case {
    const char* what;
    AnimationCurve curve;
    float time;
    float expected;
  };
  const float inf = std::numeric_limits<float>::infinity();
  // A braced key is time, value, incoming tangent, outgoing tangent. In the "tangents per second"
  // case s is 0.25, and scaling the slopes by the 2 s length gives 0.3125 + 0.28125 - 0.09375 =
  // 0.5; unscaled slopes would give 0.40625. An infinite outgoing tangent holds the left value for
  // the segment.
  const Case cases[] = {
      {"no keys", AnimationCurve{}, 0.5f, 0.0f},
      {"one key", AnimationCurve::Constant(0.7f), 3.0f, 0.7f},
      {"linear middle", AnimationCurve::Linear(0, 0, 1, 1), 0.25f, 0.25f},
      {"linear scaled", AnimationCurve::Linear(0, 1, 2, 0), 1.5f, 0.25f},
      {"before first key", AnimationCurve::Linear(0.5f, 2, 1, 4), 0.0f, 2.0f},
      {"after last key", AnimationCurve::Linear(0, 2, 1, 4), 9.0f, 4.0f},
      // Flat tangents: 3s² - 2s³ at s = 0.25.
      {"ease at a quarter", AnimationCurve::EaseInOut(0, 0, 1, 1), 0.25f, 0.15625f},
      // Tangents scale with the segment length: a segment of 2 s with slope 1 at both ends is a line.
      {"tangents per second", AnimationCurve{{0, 0, 0, 1}, {2, 2, 1, 0}}, 0.5f, 0.5f},
      {"step", AnimationCurve{{0, 1, 0, inf}, {1, 0, 0, 0}}, 0.9f, 1.0f},
      {"three keys, second segment", AnimationCurve{{0, 0, 0, 1}, {1, 1, 1, -1}, {2, 0, -1, 0}}, 1.5f, 0.5f},
  };
  for (const Case& c : cases) EXPECT_NEAR(c.curve.Evaluate(c.time), c.expected, 1e-5f) << c.what;
}

TEST(AnimationCurveTest, ReadsAsAnArrayOfKeysInAnyOrder) {
  // The later key comes first, so the checks on Keys()[0] below pass only if reading sorts by
  // time.
  const engine::Json json = engine::ParseJson(R"({"curve": [{"Time": 1, "Value": 0},
      {"Time": 0, "Value": 1, "OutTangent": -1}]})",
                                              "test");
  CurveHolder holder;
  engine::ReadRecord(json, holder, "test");
  ASSERT_EQ(holder.Curve.size(), 2u);
  EXPECT_EQ(holder.Curve.Keys()[0].Time, 0.0f);
  EXPECT_EQ(holder.Curve.Keys()[0].OutTangent, -1.0f);
  EXPECT_NEAR(holder.Curve.Evaluate(0.0f), 1.0f, 1e-6f);
  EXPECT_NEAR(holder.Curve.Evaluate(1.0f), 0.0f, 1e-6f);

  // Written back it is the same keys, sorted.
  const engine::Json out = engine::WriteRecord(holder);
  EXPECT_EQ(out["curve"][0]["Time"], 0.0);
  EXPECT_EQ(out["curve"][1]["Time"], 1.0);

  const engine::Json bad = engine::ParseJson(R"({"curve": [{"Time": 0, "Valu": 1}]})", "test");
  EXPECT_THROW(engine::ReadRecord(bad, holder, "test"), engine::JsonRecordError);
}

}  // namespace
