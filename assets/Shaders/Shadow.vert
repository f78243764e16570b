// Depth of shadow casters as the main light sees them; attributes as in Mesh.vert.
layout(location = 0) in vec3 aPosition;
layout(location = 4) in vec4 iModel0;
layout(location = 5) in vec4 iModel1;
layout(location = 6) in vec4 iModel2;
layout(location = 7) in vec4 iModel3;

uniform mat4 uLightViewProj;

void main() {
  mat4 model = mat4(iModel0, iModel1, iModel2, iModel3);
#if defined(SKINNED)
  // The skinned casters' variant, built with Skinning.glsl before this source.
  gl_Position = uLightViewProj * model * vec4(SkinPosition(SkinMatrix(), aPosition), 1.0);
#else
  gl_Position = uLightViewProj * model * vec4(aPosition, 1.0);
#endif
}
