// The rock face of the mine's containers: every container's face quad is an instance of one
// draw. _MaskOffset (per instance) is where the container's cells start in the mask, in texels.
// The rest is Mesh.vert's, and the light: a face is flat (one normal), so the main light over the
// ambient light is the same at every pixel of it and is worked out here once per corner rather
// than per pixel (a software renderer's fragments are most of the frame).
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
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform vec4 _TilingScale;

out vec3 vNormal;
out vec4 vColor;
out vec4 vShadowPos;
// The texture coordinates in cells: 0 .. _TilingScale across the quad.
out vec2 vCells;
// The vertex colour and _BaseColor, lit (without the shadow, which RECEIVE_SHADOWS adds per pixel).
out vec3 vLit;
flat out vec2 vMaskOffset;

void main() {
  mat4 model = mat4(iModel0, iModel1, iModel2, iModel3);
  vec4 world = model * vec4(aPosition, 1.0);
  vNormal = transpose(inverse(mat3(model))) * aNormal;
  vColor = aColor * _BaseColor;
  vShadowPos = uLightViewProj * world;
  vCells = aUv * max(_TilingScale.xy, vec2(1.0));
  float diffuse = max(dot(normalize(vNormal), -uLightDir), 0.0);
  vLit = vColor.rgb * (uAmbient + uLightColor * diffuse);
  vMaskOffset = _MaskOffset.xy;
  gl_Position = uViewProj * world;
}
