/*
 * Sums unscaled frame times until the window is full, then derives both figures from the same sums
 * and starts again: 30 frames in 0.5 seconds give 60.0 fps and 16.7 ms.
 */
#include "crowd/FrameCounter.h"

#include <fmt/format.h>

#include "engine/core/Clock.h"
#include "engine/scene/FieldReader.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/UIText.h"

namespace Crowd {

void FrameCounter::BindFields(engine::FieldReader& fields) { fields.Field("_window", _window, 0.05f, 60.0f); }

void FrameCounter::Awake() { _text = Object().GetComponent<engine::UIText>(); }

void FrameCounter::Update() {
  _elapsed += GetRuntime().Time.UnscaledDeltaTime();
  ++_frames;
  // Counting the frame before this test means _frames is at least 1 in the divisions below.
  if (_elapsed < _window) return;
  _fps = static_cast<float>(_frames) / _elapsed;
  _milliseconds = 1000.0f * _elapsed / static_cast<float>(_frames);
  _elapsed = 0.0f;
  _frames = 0;
  if (_text) _text->SetText(fmt::format("{:.1f} fps  {:.1f} ms", _fps, _milliseconds));
}

}  // namespace Crowd
