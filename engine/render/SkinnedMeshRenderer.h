#pragma once

#include <glm/mat4x4.hpp>
#include <memory>
#include <span>
#include <vector>

#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"

namespace engine {

// Draws a skinned mesh: every vertex placed by up to four of the mesh's bones (Mesh::BoneIndices
// and BoneWeights) from skinning matrices its owner hands over each frame, on the GPU. Materials,
// the property block, shadows and sorting are a MeshRenderer's; the mesh is the renderer's own
// (no MeshFilter), and a MeshFilter on the same object is not looked at.
//
// The mesh is either owned (SetMesh) or shared (SetSharedMesh, an observer whose owner keeps it
// alive while this renderer shows it): a crowd of one character shares one mesh, and renderers of
// one mesh and one material are drawn in one instanced draw, each with its own bones.
//
// Skinning matrices map the mesh's bind-pose positions to positions in the object's local space
// (a bone's model matrix times its inverse bind matrix: an Animator's SkinningMatrices). The
// renderer keeps a copy, so the source may change or go after SetBoneMatrices. Bones the mesh
// names beyond the matrices given stay where the bind pose has them (identity).
//
// The material's shader must skin (a definition with "skinned": true, such as "Skinned/Lit");
// one that does not draws the mesh in its bind pose, with a warning once per shader.
class SkinnedMeshRenderer : public MeshRenderer {
 public:
  // The mesh drawn, owned or shared; null when there is none.
  const Mesh* SharedMesh() const { return _mesh; }
  // Shows a mesh owned elsewhere; drops an owned one.
  void SetSharedMesh(const Mesh* mesh);
  // Takes ownership; returns the mesh now drawn (null when given none).
  Mesh* SetMesh(std::unique_ptr<Mesh> mesh);

  void SetBoneMatrices(std::span<const glm::mat4> skinning);
  std::span<const glm::mat4> BoneMatrices() const override { return _bones; }

  const Mesh* DrawnMesh() const override { return _mesh; }
  // The mesh's bind-pose box carried by every bone the mesh uses, and a box around those: a
  // skinned vertex is a weighted mean of its bones' placements of it, so it stays inside.
  Bounds LocalBounds() const override;

 private:
  std::unique_ptr<Mesh> _owned;
  const Mesh* _mesh = nullptr;
  std::vector<glm::mat4> _bones;
};

}  // namespace engine
