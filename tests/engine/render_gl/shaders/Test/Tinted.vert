// A test program: each instance shows its own _Tint, mixed by the _Mix matrix and scaled by _Gain.
layout(location = 0) in vec3 aPosition;
layout(location = 4) in vec4 iModel0;
layout(location = 5) in vec4 iModel1;
layout(location = 6) in vec4 iModel2;
layout(location = 7) in vec4 iModel3;
in vec4 _BaseColor;
in vec4 _Tint;
uniform mat4 uViewProj;
flat out vec4 vTint;
void main() {
  vTint = _Tint * _BaseColor;
  gl_Position = uViewProj * mat4(iModel0, iModel1, iModel2, iModel3) * vec4(aPosition, 1.0);
}
