// Linear blend skinning, joined before the vertex source of a skinned program ("skinned": true in
// its definition, which also builds it with SKINNED defined).
//
// The renderer fills uBones with the frame's bone palette: 256 bones a row of the texture, three
// texels a bone (the rows of its 3 x 4 skinning matrix), so bone n is texels 3 (n mod 256) to
// 3 (n mod 256) + 2 of row n / 256 — shifts and masks, as integer division is slow where shaders
// run on the processor. A vertex names up to four of its mesh's bones (aBoneIndices) with their
// weights (aBoneWeights); the instance's bones start at iBoneOffset in the palette. A rigid draw
// of a skinned program reads bone 0 with all the weight, which the renderer keeps the identity.
layout(location = 13) in uvec4 aBoneIndices;
layout(location = 14) in vec4 aBoneWeights;
layout(location = 15) in float iBoneOffset;

uniform highp sampler2D uBones;

// Bone `bone` of this instance as a matrix (columns, as GLSL builds them).
mat4 BoneMatrix(uint bone) {
  int n = int(iBoneOffset) + int(bone);
  ivec2 at = ivec2((n & 255) * 3, n >> 8);
  vec4 r0 = texelFetch(uBones, at, 0);
  vec4 r1 = texelFetch(uBones, at + ivec2(1, 0), 0);
  vec4 r2 = texelFetch(uBones, at + ivec2(2, 0), 0);
  return mat4(vec4(r0.x, r1.x, r2.x, 0.0), vec4(r0.y, r1.y, r2.y, 0.0), vec4(r0.z, r1.z, r2.z, 0.0),
              vec4(r0.w, r1.w, r2.w, 1.0));
}

// The weighted sum of the vertex's bones. Slots without weight are skipped, as their index may
// name no bone of the mesh.
mat4 SkinMatrix() {
  mat4 m = mat4(0.0);
  for (int k = 0; k < 4; ++k) {
    if (aBoneWeights[k] > 0.0) m += BoneMatrix(aBoneIndices[k]) * aBoneWeights[k];
  }
  return m;
}

// A bind-pose position placed by the skin: the weighted sum of the bones' placements of it (the
// sum's w, the total weight, is dropped, as the processor's skinning drops it).
vec3 SkinPosition(mat4 skin, vec3 position) {
  return (skin * vec4(position, 1.0)).xyz;
}
