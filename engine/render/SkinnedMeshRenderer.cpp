#include "engine/render/SkinnedMeshRenderer.h"

#include <algorithm>
#include <glm/common.hpp>

namespace engine {

void SkinnedMeshRenderer::SetSharedMesh(const Mesh* mesh) {
  _owned.reset();
  _mesh = mesh;
}

Mesh* SkinnedMeshRenderer::SetMesh(std::unique_ptr<Mesh> mesh) {
  _owned = std::move(mesh);
  _mesh = _owned.get();
  return _owned.get();
}

void SkinnedMeshRenderer::SetBoneMatrices(std::span<const glm::mat4> skinning) {
  _bones.assign(skinning.begin(), skinning.end());
}

Bounds SkinnedMeshRenderer::LocalBounds() const {
  const Bounds& bind = _mesh->GetBounds();
  const size_t used = static_cast<size_t>(_mesh->BoneCount());
  // A bone the mesh names but no matrix was given for is the identity: the bind box itself.
  Bounds out = bind;
  if (used == 0) return out;
  glm::vec3 lo = used > _bones.size() ? bind.Min() : glm::vec3(1e30f);
  glm::vec3 hi = used > _bones.size() ? bind.Max() : glm::vec3(-1e30f);
  for (size_t b = 0; b < std::min(used, _bones.size()); ++b) {
    const glm::mat4& m = _bones[b];
    // A box through an affine map: the centre moves, the half size spreads over |rotation|.
    const glm::vec3 c = glm::vec3(m * glm::vec4(bind.Center, 1.0f));
    const glm::vec3 e = glm::abs(glm::vec3(m[0])) * bind.Extents.x + glm::abs(glm::vec3(m[1])) * bind.Extents.y +
                        glm::abs(glm::vec3(m[2])) * bind.Extents.z;
    lo = glm::min(lo, c - e);
    hi = glm::max(hi, c + e);
  }
  out.Center = (lo + hi) * 0.5f;
  out.Extents = (hi - lo) * 0.5f;
  return out;
}

}  // namespace engine
