#pragma once

#include <cstdint>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "apps/borehole/ArenaFighterBrain.h"
#include "apps/borehole/ArenaRound.h"
#include "engine/animation/Animator.h"
#include "engine/animation/GltfLoader.h"
#include "engine/core/Event.h"
#include "engine/core/Json.h"
#include "engine/render/Material.h"
#include "engine/scene/Component.h"
#include "engine/scene/FieldReader.h"
#include "foundation/InputController.h"
#include "voxel/RadialForce.h"
#include "voxel/VoxelAttributes.h"

namespace Game {
class PhysicsRoot;
class VoxelPartsPool;
}  // namespace Game
namespace MeshVoxelization {
class Character;
class CharacterColoringPresetScriptableObject;
class DestructibleVoxelMesh;
class DestructibleVoxelParts;
class DestructibleVoxelSkinnedMesh;
class Enemy;
class ParticipantController;
}  // namespace MeshVoxelization

namespace borehole {

class ArenaTurret;

// The arena scene ("--scene arena"): a small fight of voxel fighters on a floor among destructible
// props. The player's fighter and AI fighters, on two or more sides, run at each other and swing;
// weapons chip parts off, limbs fall away, a fighter whose body is spent dies. Parts broken off a
// fighter are collected by its side's debris pool and fly to a standing fighter of the same side,
// which they join (within a share of its body: see _reinforcementShare). A turret at the edge
// fires a bullet now and then; a dummy (an `Enemy`) stands for practice. A fighter with less than
// _knockOutRate of its body left, or fallen out of the arena, is out (the arena calls its body's
// death). A round ends when at most one side has a fighter standing (or, as a safety, at its time
// limit, when the side with the most of its bodies left wins); a few seconds later the arena
// clears everything and starts the next round.
//
// Every fighter is an instance of `_fighterTemplate` whose `ParticipantController` the arena
// initialises with its colour preset's head block, parts material and particle and the
// placement's reinforcement rate. The player's controller gets PointerDown (towards the point of
// the floor under the finger) while the first touch or mouse button is held, and PointerUp when
// it is let go; each AI fighter's brain (ArenaFighterBrain) does the same in a finger's terms.
//
// The order of a fixed step, all from FixedUpdate here: (1) the pointer (InputController), (2) the
// player's PointerDown/PointerUp, (3) the AI brains' PointerDown/PointerUp, (4) every standing
// fighter's DeterminantMovingAndAttacking, in roster order, (5) every standing fighter's
// ManualFixedUpdate, in roster order, (6) the turret, (7) the parts the pools sent off since the
// last step, the knock-outs, the pools' receivers for the next sends, the round's clock and end.
// The ragdolls, parts, pools and bullets then run in their own engine callbacks.
//
// Without fighters in its fields the arena is the blast range it started as: the props and idle
// miners stand, and a tap or click sends a blast (a radial force with damage) where it lands.
//
// Everything a round makes lives under one content object below the arena, with the debris root
// (PhysicsRoot) it publishes; the next round destroys it whole. The debris root is withdrawn when
// the arena is destroyed.
//
// Fields: "_props" ([{"Model": "Crate", "Position": [x, y, z], "Yaw": degrees}]), "_miners" (the same,
// Model defaulting to "Miner"), "_dummies" (the same: practice dummies), "_fighters" ([{"Side":
// "Blue", "Coloring": 2, "Player": true, "Position": [..], "Yaw": .., "ReinforcementRate": 1}]),
// "_fighterTemplate", "_coloringPresets" (the colour preset asset), "_turret" (a reference to the
// ArenaTurret), "_brain" (ArenaFighterBrain settings), "_roundTimeLimit", "_roundRestartDelay",
// "_reinforcementShare", "_knockOutRate" and "_outOfArenaHeight" (see the members),
// "_dummyPartsTag" (the tag the dummies' parts carry: the one weapons and bullets hit),
// "_propPartsLayer" (the layer of the props' parts; -1, the default, keeps the models' own),
// "_rigPath" (the glTF whose idle clip the miners play), "_idleClip", "_partsShader",
// "_partsTexture", "_trailShader" and "_trailColor" (the material of the trails loose parts leave;
// an empty shader gives none), "_trailAliveTime", "_trailMinVertexPosition", "_trailStartWidth",
// "_trailEndWidth" (given to every model's parts: the models' own trail settings suit pieces flying
// metres, the arena's fly a few decimetres), "_blastPower", "_blastRadius", "_blastDamage",
// "_blastUpwardsModifier".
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

  struct FighterPlacement {
    std::string Side;
    int Coloring = 0;  // Constants::CharacterColorings
    bool Player = false;
    glm::vec3 Position{0.0f};
    float Yaw = 0.0f;
    float ReinforcementRate = 1.0f;
    template <class Self, class Visitor>
    static void Fields(Self& self, Visitor& visit) {
      visit("Side", self.Side);
      visit("Coloring", self.Coloring);
      visit("Player", self.Player);
      visit("Position", self.Position);
      visit("Yaw", self.Yaw);
      visit("ReinforcementRate", self.ReinforcementRate);
    }
  };

  // One fighter of the current round. The controller and character are components of the
  // fighter's object, which lives as long as the round.
  struct Fighter {
    MeshVoxelization::ParticipantController* Controller = nullptr;
    MeshVoxelization::Character* Character = nullptr;
    int Side = 0;
    bool IsPlayer = false;
    bool IsDead = false;
    // Voxels of the fighter's own parts broken off so far; what its body holds beyond the rest
    // joined it from its allies.
    int OwnVoxelsBroken = 0;
    // Voxels of allies' parts flying to it now: they count towards its share before they land, so
    // a body whose allies all break at once is not sent more than its share in one burst.
    int VoxelsOnTheWay = 0;
    // The AI's; null for the player's fighter.
    std::unique_ptr<ArenaFighterBrain> Brain;
  };

  VoxelArena();
  ~VoxelArena() override;

  // A blast where the ray from the screen point meets a model or the floor; false when it meets
  // neither.
  bool BlastAtScreenPoint(const glm::vec2& screen);
  // A prepared model placed under the arena's content (the scene's own lists are placed on
  // Awake); the model is set up with the arena's parts material and debris root. A model that
  // cannot load throws engine::TemplateError.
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

  // ---- the fight ----
  bool HasFight() const { return !_fighterPlacements.empty(); }
  const std::vector<Fighter>& Fighters() const { return _fighters; }
  // The player's fighter, or null (none placed, or not yet made).
  const Fighter* PlayerFighter() const;
  // Where the player's finger should go to fight: the spine of the nearest standing enemy of the
  // player's fighter; none when the player is down or no enemy stands.
  std::optional<glm::vec3> PlayerAimPoint() const;
  const std::vector<MeshVoxelization::Enemy*>& Dummies() const { return _dummies; }
  ArenaTurret* Turret() const { return _turret; }
  // The round being played (ended and waiting for the restart, too); null before the first.
  const ArenaRound* CurrentRound() const { return _round.get(); }
  // Rounds played to their end, in order.
  const std::vector<ArenaRoundRecord>& RoundRecords() const { return _roundRecords; }
  int RoundsStarted() const { return _roundsStarted; }
  // Parts broken off fighters over the whole run, the round in play included.
  int FighterPartsBroken() const { return _fighterPartsBroken; }
  // The run report's "arena" member: rounds, winners, parts broken and one record per round.
  engine::Json Report() const;

  void Awake() override;
  void FixedUpdate() override;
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
  // What sets the fighters of one colouring apart, made from its preset the first time a fighter
  // of that colouring is, and kept for the arena's life (the bodies observe the material).
  struct ColoringLook {
    int Coloring = 0;
    engine::TemplateRef HeadBlock;
    std::unique_ptr<engine::Material> PartsMaterial;
    engine::TemplateRef Particle;
  };
  // A part sent to the debris pool: waiting until it takes off for a fighter of its side (or its
  // wait is surely over), then flying until it lands, for the round's tally and the receiver's
  // share.
  struct PooledPart {
    MeshVoxelization::DestructibleVoxelParts* Part = nullptr;
    int Owner = 0;
    float Waited = 0.0f;
    int Receiver = -1;  // while it flies
  };

  void OnReceivedRadialForceHandler(const Game::RadialForceData& data);
  void AnimateMiners(float deltaTime);
  // The idle clip onto the body's bones, every frame from now on.
  void PlayIdle(MeshVoxelization::DestructibleVoxelSkinnedMesh& mesh);
  // A model's parts record with the arena's material and trails.
  MeshVoxelization::DestructibleVoxelPartsAttributes ArenaPartsAttributes(
      const MeshVoxelization::DestructibleVoxelPartsAttributes& model) const;
  // `partsLayer` >= 0 puts the model's parts on that layer instead of the model's own.
  MeshVoxelization::DestructibleVoxelMesh& Place(const Placement& placement, const char* fallbackModel,
                                                 int partsLayer = -1);
  // A fresh content object with its debris root, published in the service registry.
  void MakeContent();
  void ClearContent();
  void MakeMaterials();

  // ---- the fight ----
  void StartRound();
  void AddFighter(const FighterPlacement& placement);
  // The colouring's look; an empty one (warned once) when the presets have none for it.
  const ColoringLook& LookOf(int coloring);
  void AddDummy(const Placement& placement);
  void OnFighterPartBroken(int fighter, MeshVoxelization::DestructibleVoxelParts& part);
  void OnFighterDead(int fighter);
  // Puts out of the round (its body's death) every standing fighter with less than
  // _knockOutRate of its body left or whose spine fell below _outOfArenaHeight.
  void KnockOut();
  // Whether the fighter may take in its allies' broken parts now: standing, below the voxels it
  // started with, and having taken in less than _reinforcementShare of them this round.
  bool TakesParts(const Fighter& fighter) const;
  // Gives each side's debris pool the fighters of that side that take parts now.
  void RefreshPools();
  void SteerPlayer();
  void ThinkAI(float dt);
  // What the brains see of every fighter, in roster order.
  void CollectViews(std::vector<ArenaFighterView>& views) const;
  void TallyFlights(float dt);
  void StepRound(float dt);
  glm::vec3 FloorPointUnder(const glm::vec2& screen, const glm::vec3& fallback) const;
  float SideStrength(int side) const;

  std::vector<Placement> _props;
  std::vector<Placement> _miners;
  std::vector<Placement> _dummyPlacements;
  std::vector<FighterPlacement> _fighterPlacements;
  engine::TemplateRef _fighterTemplate;
  MeshVoxelization::CharacterColoringPresetScriptableObject* _coloringPresets = nullptr;
  ArenaTurret* _turret = nullptr;
  ArenaFighterBrain::Settings _brainSettings;
  float _roundTimeLimit = 90.0f;
  float _roundRestartDelay = 3.0f;
  // A joined part can never break again, so a body that took in its allies' parts without limit
  // could not be beaten (and two allies would trade their parts back and forth for ever): a
  // fighter takes in at most this share of its starting voxels a round, and only to make good
  // what it has lost.
  float _reinforcementShare = 0.25f;
  // A fighter is out of the round with less than this share of its starting voxels left. The body
  // itself only gives up at a fifth, and a body lying on the floor is hard to hit: fights to a
  // fifth drag on past any round a player would sit through.
  float _knockOutRate = 0.5f;
  // A fighter whose spine falls below this height has left the arena (through a gap or the floor)
  // and can neither fight nor be reached: it is out.
  float _outOfArenaHeight = -1.5f;
  std::string _dummyPartsTag = "VoxelParts";
  // The layer of the props' parts; -1 keeps the models' own. A fight puts them on the fighters'
  // parts layer, which its physics settings ignore against itself: nothing in a fight listens to a
  // prop's trigger touching a fighter's, and a fighter by a crate made thousands of such pairs.
  int _propPartsLayer = -1;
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
  float _blastPower = 2.5f;
  float _blastRadius = 0.55f;
  float _blastDamage = 170.0f;
  float _blastUpwardsModifier = 0.3f;

  Game::ForceBroadcaster _broadcaster;
  engine::EventSubscription _radialForceSubscription;
  std::unique_ptr<engine::Material> _partsMaterial;
  std::unique_ptr<engine::Material> _trailMaterial;
  std::unique_ptr<engine::RiggedModel> _rig;
  bool _rigFailed = false;
  engine::SceneObject* _content = nullptr;
  Game::PhysicsRoot* _physicsRoot = nullptr;
  std::vector<MeshVoxelization::DestructibleVoxelMesh*> _meshes;
  std::vector<MeshVoxelization::DestructibleVoxelSkinnedMesh*> _minersMeshes;
  std::vector<MinerRig> _rigs;
  int _blasts = 0;

  std::unique_ptr<Utilities::InputController> _inputController;
  std::vector<ColoringLook> _looks;
  std::vector<std::string> _sideNames;
  std::vector<Fighter> _fighters;
  std::vector<MeshVoxelization::Enemy*> _dummies;
  std::vector<Game::VoxelPartsPool*> _sidePools;
  std::vector<char> _takesParts;  // by fighter, as the pools last heard it
  // By side: the fighters given to its pool, in the pool's order (it sends a part to the first of
  // them that is not the part's owner).
  std::vector<std::vector<int>> _receivers;
  std::vector<PooledPart> _pooledParts;
  std::vector<engine::EventSubscription> _fighterSubscriptions;
  std::vector<ArenaFighterView> _views;
  std::vector<glm::vec3> _turretTargets;
  std::unique_ptr<ArenaRound> _round;
  std::vector<ArenaRoundRecord> _roundRecords;
  int _roundsStarted = 0;
  int _fighterPartsBroken = 0;
  float _restartIn = -1.0f;           // seconds until the next round; negative: none pending
  std::int64_t _clearedOnFrame = -1;  // the frame whose end removes the last round's content
  bool _fightFailed = false;          // a fighter could not be made: said once, no rounds
};

}  // namespace borehole
