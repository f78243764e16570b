// The tunnels' back wall behind the containers' faces (the second quad of a face's mesh), one
// instance per container; lit once per corner like the face, being as flat.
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
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform vec4 _TilingScale;

out vec3 vNormal;
out vec4 vColor;
out vec4 vShadowPos;
out vec2 vCells;
out vec3 vLit;

void main() {
  mat4 model = mat4(iModel0, iModel1, iModel2, iModel3);
  vec4 world = model * vec4(aPosition, 1.0);
  vNormal = transpose(inverse(mat3(model))) * aNormal;
  vColor = aColor * _BaseColor;
  vShadowPos = uLightViewProj * world;
  vCells = aUv * max(_TilingScale.xy, vec2(1.0));
  float diffuse = max(dot(normalize(vNormal), -uLightDir), 0.0);
  vLit = vColor.rgb * (uAmbient + uLightColor * diffuse);
  gl_Position = uViewProj * world;
}
