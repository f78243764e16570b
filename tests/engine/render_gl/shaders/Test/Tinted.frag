flat in vec4 vTint;
uniform float _Gain;
uniform mat4 _Mix;
layout(location = 0) out vec4 fragColor;
void main() {
  fragColor = vec4((_Mix * vec4(vTint.rgb, 1.0)).rgb * _Gain, 1.0);
}
