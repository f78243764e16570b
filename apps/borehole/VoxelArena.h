#pragma once

#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <memory>
#include <string>
#include <vector>

#include "engine/animation/Animator.h"
#include "engine/animation/GltfLoader.h"
#include "engine/core/Event.h"
#include "engine/render/Material.h"
#include "engine/scene/Component.h"
#include "voxel/RadialForce.h"

namespace Game {
class PhysicsRoot;
}
namespace MeshVoxelization {
class DestructibleVoxelMesh;
class DestructibleVoxelSkinnedMesh;
}  // namespace MeshVoxelization

namespace borehole {

// The arena scene ("--scene arena"): destructible props and standing, animated voxel miners on a
// floor. A tap or click sends a blast (a radial force with damage) at the point it lands on, so
// parts chip, darken, break off, fall and hide, neighbours and severed limbs follow, and a prop or
// miner dies when too few of its voxels remain.
//
// It builds everything on Awake from its fields and runs on the engine's Update, in this order:
// the pointer (a press blasts), then the miners' idle animation onto their bones. Damage, breaks
// and debris then run in the voxel components' own callbacks. Everything it makes lives under its
// object; the debris root it publishes is withdrawn when it is destroyed.
//
// Fields: "_props" ([{"Model": "Crate", "Position": [x, y, z], "Yaw": degrees}]), "_miners" (the same,
// Model defaulting to "Miner"), "_rigPath" (the glTF whose idle clip the miners play),
// "_idleClip", "_partsShader", "_partsTexture", "_trailShader" and "_trailColor" (the material of
// the trails loose parts leave; an empty shader gives none), "_trailAliveTime",
// "_trailMinVertexPosition", "_trailStartWidth", "_trailEndWidth" (given to every model's parts:
// the models' own trail settings suit pieces flying metres, the arena's fly a few decimetres),
// "_blastPower", "_blastRadius", "_blastDamage", "_blastUpwardsModifier".
class VoxelArena : public engine::Component {
 public:
  struct Placement {
    std::string Model;
    glm::vec3 Position{0.0f};
    float Yaw = 0.0f;
    template <class Self, class Visitor>
    static void Fields(Self& self, Visitor& visit) {
      visit("Model", self.Model);
      visit("Position", self.Position);
      visit("Yaw", self.Yaw);
    }
  };

  VoxelArena();
  ~VoxelArena() override;

  // A blast where the ray from the screen point meets a model or the floor; false when it meets
  // neither.
  bool BlastAtScreenPoint(const glm::vec2& screen);
  // A prepared model placed under the arena (the scene's own lists are placed on Awake); the
  // model is set up with the arena's parts material and debris root. A model that cannot load
  // throws engine::TemplateError.
  MeshVoxelization::DestructibleVoxelMesh& AddProp(const Placement& placement);
  MeshVoxelization::DestructibleVoxelSkinnedMesh& AddMiner(const Placement& placement);
  void Blast(const glm::vec3& origin);

  Game::ForceBroadcaster& Broadcaster() { return _broadcaster; }
  const std::vector<MeshVoxelization::DestructibleVoxelMesh*>& Meshes() const { return _meshes; }
  const std::vector<MeshVoxelization::DestructibleVoxelSkinnedMesh*>& Miners() const { return _minersMeshes; }
  int BlastCount() const { return _blasts; }
  int BrokenPartsCount() const;
  int DeadCount() const;
  // Where a blast would do the most: the centre of a living model, for the autoplay bot.
  std::vector<glm::vec3> Targets() const;

  void Awake() override;
  void Update() override;
  void OnDestroy() override;
  void BindFields(engine::FieldReader& fields) override;

 private:
  struct MinerRig {
    MeshVoxelization::DestructibleVoxelSkinnedMesh* Mesh = nullptr;
    std::unique_ptr<engine::Animator> Animator;
    // Bone object transforms by skeleton bone index (null where the model has no such bone).
    std::vector<engine::Transform*> Bones;
  };

  void OnReceivedRadialForceHandler(const Game::RadialForceData& data);
  void AnimateMiners(float deltaTime);
  MeshVoxelization::DestructibleVoxelMesh& Place(const Placement& placement, const char* fallbackModel);

  std::vector<Placement> _props;
  std::vector<Placement> _miners;
  // A pose's bone rotations, kept between frames so that posing allocates nothing.
  std::vector<glm::quat> _poseRotations;
  std::string _rigPath = "Meshes/Characters/Miner.glb";
  std::string _idleClip = "idle";
  std::string _partsShader = "Voxel/Parts";
  std::string _partsTexture = "DestructibleVoxelMeshes/Palette.png";
  std::string _trailShader = "Unlit/Color";
  engine::Color _trailColor{0.86f, 0.78f, 0.62f, 0.55f};
  float _trailAliveTime = 0.25f;
  float _trailMinVertexPosition = 0.04f;
  float _trailStartWidth = 0.07f;
  float _trailEndWidth = 0.01f;
  float _blastPower = 6.0f;
  float _blastRadius = 0.6f;
  float _blastDamage = 160.0f;
  float _blastUpwardsModifier = 0.3f;

  Game::ForceBroadcaster _broadcaster;
  engine::EventSubscription _radialForceSubscription;
  std::unique_ptr<engine::Material> _partsMaterial;
  std::unique_ptr<engine::Material> _trailMaterial;
  std::unique_ptr<engine::RiggedModel> _rig;
  bool _rigFailed = false;
  Game::PhysicsRoot* _physicsRoot = nullptr;
  std::vector<MeshVoxelization::DestructibleVoxelMesh*> _meshes;
  std::vector<MeshVoxelization::DestructibleVoxelSkinnedMesh*> _minersMeshes;
  std::vector<MinerRig> _rigs;
  int _blasts = 0;
};

}  // namespace borehole
