/*
 * Loads prepared voxel models, wires up their parts and counts voxels as parts break, until too
 * few remain and the model dies. InitializeParts must follow Initialize, because it hands the
 * stored attribute records to the parts and sizes the dust pool from them. From there control runs
 * on events: a breaking part calls OnDestructedVoxelPartsHandler, which updates the alive counts,
 * tells the bone and the listeners, and then either lets the derived class break more or calls
 * Dead. Dead breaks the remaining parts, whose events come back through the same handler.
 */
#include "voxel/DestructibleVoxelMesh.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <set>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "voxel/DestructibleVoxelParticle.h"
#include "voxel/DestructibleVoxelParts.h"
#include "voxel/VoxelFieldBinding.h"

namespace MeshVoxelization {

namespace {

// A direction drawn uniformly over the unit sphere.
glm::vec3 RandomUnitVector(engine::Random& rng) {
  // Equal steps in z cut a sphere into bands of equal area, so a uniform z and a uniform angle do
  // not crowd directions at the poles. The ring at height z has radius sqrt(1 - z * z): z = 0.6
  // gives 0.8. The max keeps rounding from putting a negative number under the root.
  const float z = rng.Range(-1.0f, 1.0f);
  const float angle = rng.Range(0.0f, 6.2831853f);
  const float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
  return {r * std::cos(angle), r * std::sin(angle), z};
}

// Climbs from the object towards root and puts each name in front, giving for instance
// Body/Arm/Hand. The root's own name is left out, so root itself yields an empty path and is shown
// as (root).
std::string ObjectPathOf(const engine::SceneObject& object, const engine::SceneObject& root) {
  std::string path;
  for (const engine::Transform* t = &object.GetTransform(); t && &t->Object() != &root; t = t->Parent()) {
    path = path.empty() ? t->Object().Name() : t->Object().Name() + "/" + path;
  }
  return path.empty() ? std::string("(root)") : path;
}

// Checks what the template loader cannot: that the tree holds a model and that its parts, bones
// and cut lines agree with each other. `file` names the model in the messages.
void ValidateModel(const engine::SceneObject& root, const std::string& file) {
  auto* mesh = root.GetComponent<DestructibleVoxelMesh>();
  if (!mesh) throw engine::TemplateError(file + ": the root object has no destructible voxel mesh component");
  std::vector<DestructibleVoxelParts*> parts;
  root.GetComponentsInChildren(parts);
  std::vector<DestructibleVoxelBone*> bones;
  root.GetComponentsInChildren(bones);
  const std::set<const DestructibleVoxelParts*> knownParts(parts.begin(), parts.end());
  const std::set<const DestructibleVoxelBone*> knownBones(bones.begin(), bones.end());
  auto where = [&](const engine::Component& c) {
    return file + ": object '" + ObjectPathOf(c.Object(), root) + "'";
  };
  for (const DestructibleVoxelParts* p : parts) {
    if (p->ParentVoxelBone() && !knownBones.count(p->ParentVoxelBone())) {
      throw engine::TemplateError(where(*p) + ", field '_parentVoxelBone': names a bone outside the model");
    }
    if (p->ParentVoxelBone()) {
      // The link must hold both ways: the part finds its bone through this pointer, and the bone
      // finds its parts through VoxelParts. The loop over bones further down checks the opposite
      // direction.
      const auto& list = p->ParentVoxelBone()->VoxelParts;
      if (std::find(list.begin(), list.end(), p) == list.end()) {
        throw engine::TemplateError(
            where(*p) + ", field '_parentVoxelBone': the bone does not list this part in VoxelParts");
      }
    }
    if (p->VoxelsCount() <= 0)
      throw engine::TemplateError(where(*p) + ", field '_voxelsCount': a part holds at least one voxel");
    for (const auto* list :
         {&p->SameLinePartsList(), &p->NeighborPartsList(), &p->NeighborBottomPartsList()}) {
      for (const DestructibleVoxelParts* other : *list) {
        if (!other || !knownParts.count(other)) {
          throw engine::TemplateError(where(*p) +
                                      ": a neighbour or cut-line entry is not a part of this model");
        }
      }
    }
  }
  for (const DestructibleVoxelBone* b : bones) {
    for (size_t i = 0; i < b->VoxelParts.size(); ++i) {
      const DestructibleVoxelParts* p = b->VoxelParts[i];
      if (!p || !knownParts.count(p)) {
        throw engine::TemplateError(where(*b) + ", field 'VoxelParts[" + std::to_string(i) +
                                    "]': not a part of this model");
      }
      if (p->ParentVoxelBone() != b) {
        throw engine::TemplateError(where(*b) + ", field 'VoxelParts[" + std::to_string(i) +
                                    "]': the part names another bone as its '_parentVoxelBone'");
      }
    }
    for (size_t i = 0; i < b->Children.size(); ++i) {
      const DestructibleVoxelBone* c = b->Children[i];
      // The order of the tests matters: Parent is read after the pointer is known to be non-null
      // and to belong to this tree.
      if (!c || !knownBones.count(c) || c->Parent != b) {
        throw engine::TemplateError(where(*b) + ", field 'Children[" + std::to_string(i) +
                                    "]': not a bone of this model whose 'Parent' is this bone");
      }
    }
  }
}

}  // namespace

DestructibleVoxelMesh::DestructibleVoxelMesh() = default;
DestructibleVoxelMesh::~DestructibleVoxelMesh() = default;

engine::SceneObject& DestructibleVoxelMesh::InstantiateMesh(engine::Scene& scene, std::string_view name,
                                                            engine::Transform* parent) {
  const std::string display = std::string(DIR_NAME) + "/" + std::string(name);
  // Names come from scenes and data files: one that would climb out of the models' folder (to
  // another asset, or off the assets folder altogether) is refused before anything is opened.
  bool refused = name.empty() || name.front() == '/' || name.front() == '\\' ||
                 name.find('\\') != std::string_view::npos || name.find(':') != std::string_view::npos;
  // Walks the name piece by piece between slashes. The <= lets the loop run once more after a
  // trailing slash: for a/ the second piece starts at 2, the length of the name, is empty and gets
  // refused. A doubled slash is caught the same way, while a/b passes.
  for (size_t start = 0; !refused && start <= name.size();) {
    const size_t end = std::min(name.find('/', start), name.size());
    const std::string_view component = name.substr(start, end - start);
    if (component == ".." || component == "." || component.empty()) refused = true;
    start = end + 1;
  }
  if (refused) {
    throw engine::TemplateError("[DestructibleVoxelMesh.InstantiateMesh] refused model name '" +
                                std::string(name) + "': it must name a file inside " + std::string(DIR_NAME) +
                                "/");
  }
  const engine::AssetStore& assets = scene.GetRuntime().Assets;
  if (!assets.Exists(display)) {
    throw engine::TemplateError(display + ": no such prepared model");
  }
  engine::SceneObject& root = scene.Instantiate(display, parent);
  try {
    ValidateModel(root, display);
  } catch (...) {
    // The tree is already in the scene by now, so it is removed before the error goes on to the
    // caller, who never receives a reference to it.
    scene.DestroyImmediate(root);
    throw;
  }
  return root;
}

void DestructibleVoxelMesh::Initialize(
    const DestructibleVoxelMeshAttributesBase* destructibleVoxelMeshAttributesBase,
    const DestructibleVoxelPartsAttributes* destructibleVoxelPartsAttributes) {
  if (destructibleVoxelMeshAttributesBase)
    _destructibleVoxelMeshAttributesBase = *destructibleVoxelMeshAttributesBase;
  if (destructibleVoxelPartsAttributes) _destructibleVoxelPartsAttributes = *destructibleVoxelPartsAttributes;
}

std::vector<DestructibleVoxelParts*> DestructibleVoxelMesh::FindParts() const {
  std::vector<DestructibleVoxelParts*> found;
  std::function<void(const engine::SceneObject&)> walk = [&](const engine::SceneObject& object) {
    // An inactive object ends the walk for its whole subtree, so active children under it are not
    // found either.
    if (!object.IsActiveSelf()) return;
    for (const auto& c : object.Components()) {
      if (auto* p = dynamic_cast<DestructibleVoxelParts*>(c.get()); p && !c->IsDestroying())
        found.push_back(p);
    }
    for (const engine::Transform* child : object.GetTransform().Children()) walk(child->Object());
  };
  walk(Object());
  return found;
}

engine::TemplateRef DestructibleVoxelMesh::ParticleTemplate() const {
  if (const DestructibleVoxelParticle* particle = _destructibleVoxelMeshAttributesBase.Particle) {
    if (particle->SourceTemplate().IsSet()) return particle->SourceTemplate();
  }
  return _destructParticle;
}

void DestructibleVoxelMesh::InitializeParts(
    const std::function<void(DestructibleVoxelParts&)>& executeEachParts) {
  // Lists, subscriptions and totals start afresh, so a second call does not count a part twice or
  // handle one break twice. _isDead is left as it is, and an existing pool is kept.
  _voxelParts = FindParts();
  _aliveVoxelParts.clear();
  _partsSubscriptions.clear();
  _defaultVoxelsCount = 0;
  for (DestructibleVoxelParts* parts : _voxelParts) {
    parts->Initialize(this, _destructibleVoxelMeshAttributesBase, _destructibleVoxelPartsAttributes);
    _partsSubscriptions.push_back(parts->OnDestructed.Subscribe(
        [this](DestructibleVoxelParts& p, const DamageData* d) { OnDestructedVoxelPartsHandler(p, d); }));
    _partsSubscriptions.push_back(parts->OnDamaged.Subscribe(
        [this](DestructibleVoxelParts& p, const DamageData* d) { OnDamagedVoxelPartsHandler(p, d); }));
    if (executeEachParts) executeEachParts(*parts);
    _aliveVoxelParts.push_back(parts);
    _defaultVoxelsCount += parts->VoxelsCount();
  }
  _aliveVoxelsCount = _defaultVoxelsCount;
  _aliveVoxelPartsCount = static_cast<int>(_voxelParts.size());

  const engine::TemplateRef particle = ParticleTemplate();
  if (_destructibleVoxelMeshAttributesBase.AllowEmitParticleWhenDestructedParts && particle.IsSet() &&
      !_particlesPool) {
    // BindMeshAttributes limits the count for template data, but a record handed to Initialize by
    // code skips that check, so it is clamped here as well: -5 becomes 0.
    const int count =
        std::clamp(_destructibleVoxelMeshAttributesBase.ParticlePoolCont, 0, Utilities::kMaxPoolSize);
    _particlesPool = std::make_unique<Utilities::GameObjectPool<DestructibleVoxelParticle>>(
        GetScene(), particle, count, _destructibleVoxelMeshAttributesBase.PhysicsParent,
        [particle](DestructibleVoxelParticle& p) { p.SetSourceTemplate(particle); });
  }
}

void DestructibleVoxelMesh::CacheStats() {
  const std::vector<DestructibleVoxelParts*> parts = FindParts();
  _vertexCount = 0;
  for (const DestructibleVoxelParts* p : parts) _vertexCount += p->VertexCount();
  _partsCount = static_cast<int>(parts.size());
}

void DestructibleVoxelMesh::OnDestructedVoxelPartsHandler(DestructibleVoxelParts& parts,
                                                          const DamageData* damageData) {
  // The counts are settled before anyone is told, so the bone and the listeners read totals
  // without this part. A break they cause re-enters this handler and works on the updated totals.
  _aliveVoxelsCount -= parts.VoxelsCount();
  _aliveVoxelParts.erase(std::remove(_aliveVoxelParts.begin(), _aliveVoxelParts.end(), &parts),
                         _aliveVoxelParts.end());
  _aliveVoxelPartsCount = static_cast<int>(_aliveVoxelParts.size());
  if (DestructibleVoxelBone* bone = parts.ParentVoxelBone()) bone->OnDestructedParts(parts);
  OnDestructedParts.Invoke(parts);
  // A listener may have killed the model, and the breaks made by Dead also arrive here with the
  // flag set. Both stop after the bookkeeping: no dust, no second look at the threshold.
  if (_isDead) return;
  if (_particlesPool) EmitDamageParticle(parts);
  if (_isDead) return;
  // The cast drops the fraction: a rate of 0.5 with 1001 starting voxels gives 500.5 and so 500.
  // With 501 voxels left the model lives on, with 500 it dies.
  const int threshold = static_cast<int>(_destructibleVoxelMeshAttributesBase.VoxelHitPointPartsRate *
                                         static_cast<float>(_defaultVoxelsCount));
  if (_aliveVoxelsCount > threshold) {
    TryDestructAllParts(parts, damageData);
  } else {
    Dead();
  }
}

void DestructibleVoxelMesh::OnDamagedVoxelPartsHandler(DestructibleVoxelParts& parts,
                                                       const DamageData* damageData) {
  EmitDamageParticle(parts, damageData);
}

void DestructibleVoxelMesh::EmitDamageParticle(DestructibleVoxelParts& parts,
                                               const DamageData* /*damageData*/) {
  // The negative radius stays negative after scaling, which Emit reads as keeping the radius the
  // effect already has.
  EmitParticle(DestructibleVoxelParticleParams(parts.ProxyMeshObj().GetTransform().Position()), -1.0f);
}

void DestructibleVoxelMesh::EmitParticle(const DestructibleVoxelParticleParams& particleParams,
                                         float shapeRadius) {
  if (!_particlesPool) return;
  DestructibleVoxelParticle* particle = _particlesPool->PickObject();
  // An effect still running is not cut short; when the pool hands out a busy one, or none, this
  // burst is dropped.
  if (!particle || particle->IsPlaying()) return;
  // The length of the first column is the world scale along x, taken for the whole model. At scale
  // 2 the effect is scaled to 2 and a shapeRadius of 0.5 becomes 1.
  const glm::mat4 world = GetTransform().LocalToWorldMatrix();
  const float s = glm::length(glm::vec3(world[0]));
  particle->SetScale(s);
  particle->Emit(particleParams, s * shapeRadius);
}

void DestructibleVoxelMesh::Dead() {
  if (_isDead) return;
  // Set before the event, so a listener that calls Dead again returns at once and the breaks below
  // skip the death check. OnDead fires while the remaining parts are still attached.
  _isDead = true;
  OnDead.Invoke(*this);
  DestructAllVoxelParts();
}

void DestructibleVoxelMesh::DestructAllVoxelParts() {
  engine::Random& rng = GetRuntime().Rng;
  const DestructibleVoxelMeshAttributesBase& a = _destructibleVoxelMeshAttributesBase;
  // Copied: breaking a part tells its handlers, which may change the alive lists.
  const std::vector<DestructibleVoxelParts*> parts = _voxelParts;
  for (DestructibleVoxelParts* p : parts) {
    if (p->IsDestructed()) continue;
    const glm::vec3 d = RandomUnitVector(rng);
    const float f =
        a.DeadDestructedForceBase + rng.Range(a.DeadDestructedForceRandomMin, a.DeadDestructedForceRandomMax);
    const float t = a.DeadDestructedTorqueBase +
                    rng.Range(a.DeadDestructedTorqueRandomMin, a.DeadDestructedTorqueRandomMax);
    DamageData data;
    // Force and torque share the direction d, so a piece spins about the line it is pushed along.
    // With a base of 5 and a random range of -1 to 1 the strength lies between 4 and 6.
    data.Force = d * f;
    data.ForceMode = engine::ForceMode::Impulse;
    data.Torque = d * t;
    p->Destruct(&data);
  }
}

void DestructibleVoxelMesh::JoinParts(DestructibleVoxelParts& parts) {
  // Joined parts enter the alive list but not _voxelParts or the starting total, so VoxelPartsRate
  // can exceed 1: 100 voxels at the start, 95 alive and a joining part of 10 give 1.05.
  _aliveVoxelParts.push_back(&parts);
  _aliveVoxelsCount += parts.VoxelsCount();
  _aliveVoxelPartsCount = static_cast<int>(_aliveVoxelParts.size());
}

void DestructibleVoxelMesh::BindFields(engine::FieldReader& fields) {
  fields.ObjectList("_destructibleVoxelBoneSplitterLists", [this](engine::FieldReader& item, size_t index) {
    // The first element clears the list, so the entries replace what was there instead of being
    // added to it.
    if (index == 0) _destructibleVoxelBoneSplitterLists.clear();
    DestructibleVoxelBoneSplitterList list;
    item.RefList("ConsiderBones", list.ConsiderBones);
    _destructibleVoxelBoneSplitterLists.push_back(std::move(list));
  });
  fields.Field("_destructibleVoxelPartsAttributes", _destructibleVoxelPartsAttributes);
  fields.Template("_destructParticle", _destructParticle);
  fields.Field("_vertexCount", _vertexCount);
  fields.Field("_partsCount", _partsCount);
  fields.Object("_destructibleVoxelMeshAttributesBase", [this](engine::FieldReader& record) {
    BindMeshAttributes(record, _destructibleVoxelMeshAttributesBase);
  });
}

void BindMeshAttributes(engine::FieldReader& fields, DestructibleVoxelMeshAttributesBase& record) {
  BindPlainFields(fields, record);
  fields.Ref("PhysicsParent", record.PhysicsParent);
  fields.Ref("Particle", record.Particle);
  // Pools make every instance up front: a designer's typo must not instantiate thousands.
  if (record.ParticlePoolCont < 0 || record.ParticlePoolCont > Utilities::kMaxPoolSize) {
    fields.Fail("ParticlePoolCont", "must lie in [0, " + std::to_string(Utilities::kMaxPoolSize) + "]");
  }
  // The shift binds tighter than the comparison, so this tests against 1048576, which itself is
  // allowed.
  if (record.CheckSameLineNumLimit < 0 || record.CheckSameLineNumLimit > 1 << 20) {
    fields.Fail("CheckSameLineNumLimit", "must lie in [0, 1048576]");
  }
}

}  // namespace MeshVoxelization
