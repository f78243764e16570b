// A test program that writes one value, as given, to every pixel it covers: no interpolation or
// arithmetic stands between the uniform and the render target.
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
in vec4 vShadowPos;
uniform vec4 _Value;
layout(location = 0) out vec4 fragColor;
void main() {
  fragColor = _Value;
}
