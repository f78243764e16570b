// Destructible voxel parts and single voxels. The mesh's vertex colour carries the face mark the
// authoring step writes (x: 0/1 across the face, y: the mark / 3, so 1 and 2/3 on an outer face,
// 1/3 and 0 on an inner one); meshes without colours come out white, which reads as outer. Mesh
// files carry no colours: there a corner whose texture coordinate is exactly (0, 0), the one the
// face generator gives inner faces (outer ones sample texel centres), marks the face inner.
// Per instance: _HitPointRate (1 intact .. 0 broken), _VoxelUV (the texel a single voxel shows;
// negative for parts, whose outer faces carry the source mesh's coordinates) and _BaseColor.
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
layout(location = 4) in vec4 iModel0;
layout(location = 5) in vec4 iModel1;
layout(location = 6) in vec4 iModel2;
layout(location = 7) in vec4 iModel3;
in vec4 _BaseColor;
in vec4 _HitPointRate;
in vec4 _VoxelUV;

uniform mat4 uViewProj;
uniform mat4 uLightViewProj;

out vec3 vNormal;
out vec2 vUv;
out vec4 vShadowPos;
out vec3 vLocal;
out float vInner;
flat out vec4 vBaseColor;
flat out float vHitPointRate;

void main() {
  mat4 model = mat4(iModel0, iModel1, iModel2, iModel3);
  vec4 world = model * vec4(aPosition, 1.0);
  vNormal = transpose(inverse(mat3(model))) * aNormal;
  vUv = _VoxelUV.x >= 0.0 ? _VoxelUV.xy : aUv;
  // Interpolated, so a face is inner where its corners say so (all four agree on a face).
  vInner = (aColor.y * 3.0 < 1.5 || (aUv.x == 0.0 && aUv.y == 0.0)) ? 1.0 : 0.0;
  vLocal = aPosition;
  vBaseColor = _BaseColor;
  vHitPointRate = clamp(_HitPointRate.x, 0.0, 1.0);
  vShadowPos = uLightViewProj * world;
  gl_Position = uViewProj * world;
}
