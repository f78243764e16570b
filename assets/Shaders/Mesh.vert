// Meshes, one instance per renderer. The same source builds as "#version 330 core" and
// "#version 300 es": the loader prepends the version line, the precision statements and the
// program's defines.
//
// Attributes 0..3 come from the mesh (missing lists are filled with defaults on upload);
// 4..7 are the instance's model matrix by columns, and the program's instanced properties follow
// under their own names (here _BaseColor).
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
layout(location = 4) in vec4 iModel0;
layout(location = 5) in vec4 iModel1;
layout(location = 6) in vec4 iModel2;
layout(location = 7) in vec4 iModel3;
in vec4 _BaseColor;

uniform mat4 uViewProj;
uniform mat4 uLightViewProj;

out vec3 vNormal;
out vec2 vUv;
out vec4 vColor;
out vec4 vShadowPos;

void main() {
  mat4 model = mat4(iModel0, iModel1, iModel2, iModel3);
#if defined(SKINNED)
  // Skinned programs list Skinning.glsl before this source: the bones place the vertex in the
  // object's space first.
  mat4 skin = SkinMatrix();
  vec3 position = SkinPosition(skin, aPosition);
  vec3 normal = mat3(skin) * aNormal;
#else
  vec3 position = aPosition;
  vec3 normal = aNormal;
#endif
  vec4 world = model * vec4(position, 1.0);
  // The inverse transpose keeps normals square to their surface under non-uniform scale.
  vNormal = transpose(inverse(mat3(model))) * normal;
  vUv = aUv;
  vColor = aColor * _BaseColor;
  vShadowPos = uLightViewProj * world;
  gl_Position = uViewProj * world;
}
