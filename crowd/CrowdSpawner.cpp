/*
 * Simulates a crowd as plain records and draws it through instanced renderers, one per level of
 * detail. Waking loads the baked animation asset, measures a bounding sphere for each animation
 * and makes the renderers; everything later depends on that asset, so without it the update does
 * nothing. Each frame adds miners, then moves them, then rebuilds the instance lists from their
 * new positions, so the picture is never a step behind the movement. A miner's animation index
 * links the stages: the walk logic sets it, and the layout uses it to look up the sphere, first
 * frame and frame count.
 */
#include "crowd/CrowdSpawner.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/matrix.hpp>

#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/InstancedMeshRenderer.h"
#include "engine/render/Mesh.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/FieldReader.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/UIText.h"
#include "gpu_animation/GPUAnimationDataCache.h"
#include "gpu_animation/GPUAnimationDataScriptableObject.h"
#include "gpu_animation/GPUAnimationPlayback.h"

namespace Crowd {

namespace P = GPUAnimationBaker::BakedShaderProperties;

namespace {
// The walk clip's stride matches this ground speed at playback speed 1, the run clip's its own.
constexpr float kWalkClipSpeed = 1.2f;
constexpr float kRunClipSpeed = 3.2f;

// Per animation, the smallest sphere about a point of the y axis that holds every vertex of every
// level of detail in every frame of it, skinned as the shader skins them: a miner playing it in
// any pose (a blend lies between two of its frames' vertices), turned any way about y. An idling
// miner reaches far less than one swinging his pick or falling.
std::vector<CrowdSpawner::Reach> BakedReaches(const GPUAnimationBaker::GPUAnimationDataScriptableObject& data) {
  const engine::Texture2D& bones = *data.BakedBonesMap;
  // Texels are numbered row by row, so the remainder gives the column and the quotient the row:
  // with a width of 64, texel 135 is column 7 of row 2.
  const auto row = [&](int texel) { return bones.GetTexel(texel % data.TextureWidth, texel / data.TextureWidth); };
  std::vector<CrowdSpawner::Reach> reaches;
  std::vector<glm::vec3> skinned;
  std::vector<glm::mat4> pose(static_cast<size_t>(data.BoneCount));
  for (size_t a = 0; a < data.GPUAnimationFrames.size(); ++a) {
    const int first = data.InitialFrameOf(static_cast<int>(a));
    skinned.clear();
    for (int f = first; f < first + data.GPUAnimationFrames[a].Frames; ++f) {
      for (int b = 0; b < data.BoneCount; ++b) {
        // Each bone takes three texels, bones lie together within a frame, and frames follow one
        // another. With 20 bones, bone 5 of frame 2 starts at (2 * 20 + 5) * 3 = 135.
        const int t = (f * data.BoneCount + b) * 3;
        // The texels are the top three rows of an affine matrix, but glm's constructor takes
        // columns, hence the transpose after the constant last row is added.
        pose[static_cast<size_t>(b)] = glm::transpose(glm::mat4(row(t), row(t + 1), row(t + 2), glm::vec4(0, 0, 0, 1)));
      }
      for (const auto& lod : data.GPUAnimationMeshLODSettings) {
        const auto& positions = lod.LODMesh->Vertices();
        const auto& influences = lod.LODMesh->UVChannel(3);
        for (size_t v = 0; v < positions.size() && v < influences.size(); ++v) {
          const glm::vec4 i = influences[v];
          const glm::vec4 p(positions[v], 1.0f);
          // Two bones influence a vertex: x and z of the influence are bone indices, y and w their
          // weights.
          skinned.emplace_back(pose[static_cast<size_t>(i.x)] * p * i.y + pose[static_cast<size_t>(i.z)] * p * i.w);
        }
      }
    }
    // Added before the empty check, so that the result has one entry per animation and can be
    // indexed by animation number.
    CrowdSpawner::Reach& reach = reaches.emplace_back();
    if (skinned.empty()) continue;  // no frames: the default sphere
    float lo = skinned.front().y, hi = lo;
    for (const glm::vec3& p : skinned) {
      lo = std::min(lo, p.y);
      hi = std::max(hi, p.y);
    }
    // The centre is halfway up the height range, and the radius then grows to the farthest vertex.
    // For heights 0 to 1.8 the centre is 0.9, and a vertex at foot level 0.6 out from the axis
    // needs a radius of about 1.08.
    reach.Centre = 0.5f * (lo + hi);
    reach.Radius = 0.0f;
    for (const glm::vec3& p : skinned)
      reach.Radius = std::max(reach.Radius, glm::length(p - glm::vec3(0.0f, reach.Centre, 0.0f)));
  }
  return reaches;
}
}  // namespace

void CrowdSpawner::BindFields(engine::FieldReader& fields) {
  fields.Field("_gpuAnimationData", _gpuAnimationData);
  fields.Field("_waveSize", _waveSize, 0, 100000);
  fields.Field("_waveInterval", _waveInterval, 0.01f, 3600.0f);
  fields.Field("_waveMiners", _waveMiners, 0, 1000000);
  fields.Field("_tapAdds", _tapAdds, 0, 100000);
  fields.Field("_plazaHalfSize", _plazaHalfSize);
  fields.Field("_walkSpeed", _walkSpeed);
  fields.Field("_runChance", _runChance, 0.0f, 1.0f);
  fields.Field("_runSpeed", _runSpeed, 0.0f, 100.0f);
  fields.Field("_idleSeconds", _idleSeconds);
  fields.Ref("_countLabel", _countLabel);
}

// A failed load is logged and leaves _data null, which is what AddMiners and Update test before
// doing any work.
void CrowdSpawner::Awake() {
  try {
    _data = &GPUAnimationBaker::GPUAnimationDataCache::Of(GetScene()).Load(_gpuAnimationData);
  } catch (const GPUAnimationBaker::GPUAnimationDataError& e) {
    engine::Log::Error(std::string("[CrowdSpawner.Awake] ") + e.what());
    return;
  }
  _reaches = BakedReaches(*_data);
  _idle = _data->FindAnimation("idle");
  _walk = _data->FindAnimation("walk");
  _run = _data->FindAnimation("run");
  // The walk clip must be settled first, because idle and run fall back to it. An asset with none
  // of the three names plays animation 0 throughout.
  if (_walk < 0) _walk = 0;
  if (_idle < 0) _idle = _walk;
  if (_run < 0) _run = _walk;
  // One renderer per level of detail, all with the asset's one material.
  for (size_t l = 0; l < _data->GPUAnimationMeshLODSettings.size(); ++l) {
    engine::SceneObject& o = GetScene().CreateObject("LOD" + std::to_string(l), &GetTransform());
    auto& renderer = o.AddComponent<engine::InstancedMeshRenderer>();
    renderer.SetMesh(_data->GPUAnimationMeshLODSettings[l].LODMesh);
    renderer.SetMaterial(_data->RuntimeMaterial);
    // Kept in the order of the asset's levels, because LayOut uses one index for both the level's
    // settings and its renderer.
    _lods.push_back(&renderer);
  }
}

// The result's y is a world z offset, as in Miner::Position, and both are relative to the
// spawner's own position.
glm::vec2 CrowdSpawner::RandomPoint() {
  engine::Random& r = GetRuntime().Rng;
  const float x = r.Range(-_plazaHalfSize.x, _plazaHalfSize.x);
  const float z = r.Range(-_plazaHalfSize.y, _plazaHalfSize.y);
  return {x, z};
}

void CrowdSpawner::AddMiners(int count) {
  if (!_data) return;
  engine::Random& r = GetRuntime().Rng;
  _miners.reserve(_miners.size() + static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    Miner& m = _miners.emplace_back();
    m.Position = RandomPoint();
    m.Heading = r.Range(-3.14159265f, 3.14159265f);
    // Different offsets keep miners who play the same clip from moving in step.
    m.AnimationOffset = r.Range(0.0f, 10.0f);
    // Shirts in a few shades, so the crowd reads as people rather than a pattern.
    const float shade = r.Range(0.75f, 1.15f);
    // Red and green are each scaled down by up to 15 percent while blue keeps the full shade, so
    // tints lean slightly to blue.
    m.Color = {shade * r.Range(0.85f, 1.0f), shade * r.Range(0.85f, 1.0f), shade, 1.0f};
    StartWalk(m);
  }
}

void CrowdSpawner::StartWalk(Miner& m) {
  engine::Random& r = GetRuntime().Rng;
  m.Target = RandomPoint();
  const bool runs = r.Value() < _runChance;
  m.WalkSpeed = runs ? _runSpeed : r.Range(_walkSpeed.x, _walkSpeed.y);
  m.Animation = runs ? _run : _walk;
  // Playback is scaled so that the feet keep up with the ground: walking at 1.5 plays the walk
  // clip at 1.25, and running at 3.2 plays the run clip at 1.
  m.AnimationSpeed = m.WalkSpeed / (runs ? kRunClipSpeed : kWalkClipSpeed);
  m.IdleLeft = 0.0f;
}

void CrowdSpawner::Spawn(float time) {
  const engine::Input& input = GetRuntime().Input;
  // Mouse and touch are joined by "or", so a tap reported as both still adds one batch.
  const bool tapped = input.GetMouseButtonDown() ||
                      (input.TouchCount() > 0 && input.GetTouch(0).Phase == engine::TouchPhase::Began);
  if (tapped) AddMiners(_tapAdds);
  // _nextWave starts at 0, so the first wave does not wait. The last wave is trimmed to the limit:
  // at 950 of 1000 miners, a wave of 100 adds 50. The next wave is timed from this frame, so a
  // long frame brings one wave and not several.
  if (MinerCount() < _waveMiners && time >= _nextWave) {
    AddMiners(std::min(_waveSize, _waveMiners - MinerCount()));
    _nextWave = time + _waveInterval;
  }
}

void CrowdSpawner::Walk(float dt) {
  engine::Random& r = GetRuntime().Rng;
  for (Miner& m : _miners) {
    if (m.IdleLeft > 0.0f) {
      m.IdleLeft -= dt;
      // The new target is picked in this frame, but the first step toward it is taken in the next.
      if (m.IdleLeft <= 0.0f) StartWalk(m);
      continue;
    }
    const glm::vec2 to = m.Target - m.Position;
    const float left = std::sqrt(glm::dot(to, to));
    const float step = m.WalkSpeed * dt;
    // Arriving within one step snaps to the target instead of overshooting. It also catches a
    // distance of zero, which would otherwise be the divisor in the move below.
    if (left <= step) {
      m.Position = m.Target;
      m.IdleLeft = r.Range(_idleSeconds.x, _idleSeconds.y);
      m.Animation = _idle;
      m.AnimationSpeed = 1.0f;
      continue;
    }
    // The move goes straight at the target whatever the heading, so a miner who is still turning
    // briefly travels partly sideways.
    m.Position += to * (step / left);
    // Turn toward the way ahead, a quarter turn a quarter second at most.
    const float wanted = std::atan2(to.x, to.y);
    float turn = wanted - m.Heading;
    // Wraps the difference into -pi to pi so that he turns the short way round. From heading 3.0
    // to a wanted -3.0 the raw difference is -6.0, which becomes about +0.28. The heading itself
    // may therefore grow past pi without harm here.
    turn -= 6.2831853f * std::floor((turn + 3.14159265f) / 6.2831853f);
    const float most = 6.0f * dt;
    m.Heading += std::clamp(turn, -most, most);
  }
}

void CrowdSpawner::LayOut() {
  const engine::Camera* camera = engine::Camera::Main(GetScene());
  // Without a main camera nothing is culled, and the levels of detail go by distance from the
  // world origin.
  const glm::vec3 eye = camera ? camera->GetTransform().Position() : glm::vec3(0.0f);
  // The view's six planes (inside where a.x + b.y + c.z + d >= 0): miners out of view are left out
  // of the instance lists, as the renderer culls objects, so no vertex of theirs is skinned.
  std::array<glm::vec4, 6> planes{};
  if (camera) {
    const glm::mat4 m = camera->ProjectionMatrix() * camera->ViewMatrix();
    // glm indexes a matrix by column first, so these four vectors are its rows. A point's clip x
    // is its product with r0 and its clip w the product with r3, so x >= -w becomes (r3 + r0) . p
    // >= 0, and the other planes follow likewise.
    const glm::vec4 r0{m[0][0], m[1][0], m[2][0], m[3][0]};
    const glm::vec4 r1{m[0][1], m[1][1], m[2][1], m[3][1]};
    const glm::vec4 r2{m[0][2], m[1][2], m[2][2], m[3][2]};
    const glm::vec4 r3{m[0][3], m[1][3], m[2][3], m[3][3]};
    planes = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
    // With normals of unit length the plane test yields a distance in world units, which can be
    // compared with a sphere's radius.
    for (glm::vec4& p : planes) p /= glm::length(glm::vec3(p));
  }
  const auto& lods = _data->GPUAnimationMeshLODSettings;
  std::array<float, 8> thresholds{};
  const size_t levels = std::min(lods.size(), thresholds.size());
  // Squared once here, so that choosing a level needs no square root per miner.
  for (size_t l = 0; l < levels; ++l) thresholds[l] = lods[l].ThresholdDistance * lods[l].ThresholdDistance;

  struct Lists {
    std::vector<glm::mat4>* Matrices;
    std::vector<glm::vec4>* Speed;
    std::vector<glm::vec4>* Offset;
    std::vector<glm::vec4>* Initial;
    std::vector<glm::vec4>* Frames;
    std::vector<glm::vec4>* Color;
  };
  std::array<Lists, 8> lists{};
  for (size_t l = 0; l < levels; ++l) {
    engine::InstancedMeshRenderer& r = *_lods[l];
    lists[l] = {&r.Matrices(),
                &r.InstanceValues(P::kAnimationSpeed),
                &r.InstanceValues(P::kTimeOffset),
                &r.InstanceValues(P::kInitialFrame),
                &r.InstanceValues(P::kFrames),
                &r.InstanceValues(P::kCustomColor)};
    // The lists belong to the renderers and still hold the last frame's instances. All six of a
    // level must be cleared and filled together, since entry n of each describes the same
    // instance.
    for (auto* v : {lists[l].Speed, lists[l].Offset, lists[l].Initial, lists[l].Frames, lists[l].Color}) v->clear();
    lists[l].Matrices->clear();
  }
  // The animations' first frames and counts, looked up once.
  std::vector<glm::vec4> initial, frames;
  for (size_t a = 0; a < _data->GPUAnimationFrames.size(); ++a) {
    initial.emplace_back(static_cast<float>(_data->InitialFrameOf(static_cast<int>(a))), 0.0f, 0.0f, 0.0f);
    frames.emplace_back(static_cast<float>(_data->GPUAnimationFrames[a].Frames), 0.0f, 0.0f, 0.0f);
  }
  const glm::vec3 origin = GetTransform().Position();
  _drawnLevels.assign(_miners.size(), -1);
  for (size_t i = 0; i < _miners.size(); ++i) {
    const Miner& m = _miners[i];
    const glm::vec3 at = origin + glm::vec3(m.Position.x, 0.0f, m.Position.y);
    if (camera) {
      // The sphere that holds him in any pose of his clip.
      const Reach& reach = _reaches[static_cast<size_t>(m.Animation)];
      const glm::vec3 centre = at + glm::vec3(0.0f, reach.Centre, 0.0f);
      bool visible = true;
      // A sphere is dropped only when it lies wholly behind some plane. With a radius of 1.6, a
      // centre 1.0 outside is kept and one 2.0 outside is not.
      for (const glm::vec4& p : planes) visible = visible && glm::dot(glm::vec3(p), centre) + p.w >= -reach.Radius;
      if (!visible) continue;
    }
    const glm::vec3 d = at - eye;
    const float distanceSquared = glm::dot(d, d);
    // Takes the last level whose threshold is passed, so thresholds must ascend, and level 0's own
    // is not consulted. With thresholds 0, 10 and 25, a distance of 12 gives 144, above 100 but
    // not 625: level 1.
    size_t level = 0;
    while (level + 1 < levels && distanceSquared > thresholds[level + 1]) ++level;
    _drawnLevels[i] = static_cast<int>(level);
    const Lists& out = lists[level];
    // The matrix sends the model's +z to (sin, 0, cos) of the heading, matching the atan2(x, z)
    // with which Walk works it out.
    const float c = std::cos(m.Heading), s = std::sin(m.Heading);
    // A turn about y, then the place.
    out.Matrices->push_back(glm::mat4(glm::vec4(c, 0.0f, -s, 0.0f), glm::vec4(0.0f, 1.0f, 0.0f, 0.0f),
                                      glm::vec4(s, 0.0f, c, 0.0f), glm::vec4(at, 1.0f)));
    out.Speed->emplace_back(m.AnimationSpeed, 0.0f, 0.0f, 0.0f);
    out.Offset->emplace_back(m.AnimationOffset, 0.0f, 0.0f, 0.0f);
    out.Initial->push_back(initial[static_cast<size_t>(m.Animation)]);
    out.Frames->push_back(frames[static_cast<size_t>(m.Animation)]);
    out.Color->push_back(m.Color);
  }
  // What every miner shares: the asset's numbers and the time.
  engine::MaterialPropertyBlock block;
  block.SetFloat(P::kBoneCount, static_cast<float>(_data->BoneCount));
  block.SetFloat(P::kFPS, _data->FPS);
  block.SetFloat(P::kTotalDuration, _data->TotalDuration);
  block.SetFloat(P::kTotalFrames, _data->TotalFrames);
  block.SetFloat(P::kTextureWidth, static_cast<float>(_data->TextureWidth));
  block.SetFloat(P::kTextureHeight, static_cast<float>(_data->TextureHeight));
  block.SetFloat(P::kTime, GetRuntime().Time.Time());
  for (size_t l = 0; l < levels; ++l) _lods[l]->SetPropertyBlock(block);
}

// Counts what the last LayOut left in the renderers' lists, so culled miners are not included.
std::vector<int> CrowdSpawner::InstancesPerLOD() const {
  std::vector<int> counts;
  for (const engine::InstancedMeshRenderer* r : _lods) counts.push_back(static_cast<int>(r->Matrices().size()));
  return counts;
}

void CrowdSpawner::Update() {
  if (!_data) return;
  const engine::Clock& clock = GetRuntime().Time;
  Spawn(clock.Time());
  Walk(clock.DeltaTime());
  LayOut();
  // _shownCount starts at -1, so the label is written on the first update even with no miners;
  // after that, text and log change only with the count.
  if (_countLabel && _shownCount != MinerCount()) {
    _shownCount = MinerCount();
    _countLabel->SetText(std::to_string(_shownCount) + " miners");
    engine::Log::Info("[CrowdSpawner] miners: " + std::to_string(_shownCount));
  }
}

}  // namespace Crowd
