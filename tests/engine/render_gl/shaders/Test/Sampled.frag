// A test program that shows a texture sampled through its filter, scaled by _Scale, so that
// values far outside 0..1 land in the colour range.
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
in vec4 vShadowPos;
uniform sampler2D _DataMap;
uniform float _Scale;
layout(location = 0) out vec4 fragColor;
void main() {
  fragColor = vec4(texture(_DataMap, vUv).rgb * _Scale, 1.0);
}
