#pragma once

namespace engine {

// Easing curves for interface motion. Every curve maps 0 to 0 and 1 to 1; OutBack overshoots past
// 1 on the way (a pop that settles).
enum class Ease {
  Linear = 0,
  InQuad,
  OutQuad,
  InOutQuad,
  InCubic,
  OutCubic,
  InOutCubic,
  OutBack,
};

// The eased value of progress `t`. `t` is clamped to 0..1 first (NaN reads as 0), so a caller may
// pass a raw ratio.
float ApplyEase(Ease ease, float t);

// 0 before `start`, 1 after `end`, linear between. With `end` <= `start` it is a step at `start`
// (a zero-length edge jumps rather than dividing by zero). t = -infinity gives 0, +infinity 1.
float LinearRamp(float t, float start, float end);

// A trapezoid: rises from 0 to 1 between `riseStart` and `riseEnd`, holds, and falls back to 0
// between `fallStart` and `fallEnd`; the product of a rising and a falling ramp. Timed pops feed
// it the time since their start (+infinity or -infinity when not started both give 0).
float RiseAndFall(float t, float riseStart, float riseEnd, float fallStart, float fallEnd);

}  // namespace engine
