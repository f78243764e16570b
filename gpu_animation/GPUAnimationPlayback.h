#pragma once

#include <string>
#include <string_view>

#include "engine/render/MaterialProperties.h"

namespace GPUAnimationBaker {

class GPUAnimationDataScriptableObject;

// The frames a baked pose is blended from: Frame0 and Frame1 (the next one, the animation's first
// after its last) over the whole bake, and how far between them (0 = Frame0).
struct BakedFrameSample {
  int Frame0 = 0;
  int Frame1 = 0;
  float Blend = 0.0f;
};

// The baked playback's choice of frame, as the runtime shader (Shaders/GPUAnimation/Baked.vert)
// makes it: the animation's own time is time * speed + offset seconds; times fps that is a frame
// number, wrapped into the animation's `frames` frames from `initialFrame` (time running backwards
// wraps the same way). An animation of no frames stays at its initial frame.
BakedFrameSample SampleBakedFrame(float time, float speed, float offset, float fps, int initialFrame, int frames);

// The names of the runtime shader's inputs that the controllers write.
namespace BakedShaderProperties {
inline constexpr const char* kBoneCount = "_BoneCount";
inline constexpr const char* kAnimationSpeed = "_AnimationSpeed";
inline constexpr const char* kTimeOffset = "_BakedAnimationTimeOffset";
inline constexpr const char* kFPS = "_BakedAnimationFPS";
inline constexpr const char* kTotalDuration = "_BakedAnimationTotalDuration";
inline constexpr const char* kTotalFrames = "_BakedAnimationTotalFrames";
inline constexpr const char* kInitialFrame = "_BakedCurrentAnimationInitialFrame";
inline constexpr const char* kFrames = "_BakedCurrentAnimationFrames";
inline constexpr const char* kTextureWidth = "_BakedTextureWidth";
inline constexpr const char* kTextureHeight = "_BakedTextureHeight";
inline constexpr const char* kCustomColor = "_CustomColor";
// The engine has no built-in shader clock, so the controllers hand the scene's time over too.
inline constexpr const char* kTime = "_BakedAnimationTime";
}  // namespace BakedShaderProperties

}  // namespace GPUAnimationBaker
