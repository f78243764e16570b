// The rock face of the mine's containers: every container's face quad is an instance of one
// draw. _MaskOffset (per instance) is where the container's cells start in the mask, in texels.
// The face's mesh may carry a second quad behind the rock (local z > 0): the tunnels' back wall,
// drawn in the same draw so that it costs no call of its own. The rest is Mesh.vert's.
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
layout(location = 4) in vec4 iModel0;
layout(location = 5) in vec4 iModel1;
layout(location = 6) in vec4 iModel2;
layout(location = 7) in vec4 iModel3;
in vec4 _BaseColor;
in vec4 _MaskOffset;

uniform mat4 uViewProj;
uniform mat4 uLightViewProj;

out vec3 vNormal;
out vec2 vUv;
out vec4 vColor;
out vec4 vShadowPos;
flat out vec2 vMaskOffset;
flat out int vBackWall;

void main() {
  mat4 model = mat4(iModel0, iModel1, iModel2, iModel3);
  vec4 world = model * vec4(aPosition, 1.0);
  vNormal = transpose(inverse(mat3(model))) * aNormal;
  vUv = aUv;
  vColor = aColor * _BaseColor;
  vShadowPos = uLightViewProj * world;
  vMaskOffset = _MaskOffset.xy;
  vBackWall = aPosition.z > 0.0 ? 1 : 0;
  gl_Position = uViewProj * world;
}
