// A soft disc, or the effect material's _BaseMap (white when unset) times the particle colour.
in vec2 vCorner;
in vec4 vColor;

uniform sampler2D uBaseMap;
uniform float uRound;

layout(location = 0) out vec4 fragColor;

void main() {
  vec4 c = vColor * texture(uBaseMap, vCorner + 0.5);
  float r = length(vCorner) * 2.0;
  c.a *= mix(1.0, 1.0 - smoothstep(0.7, 1.0, r), uRound);
  if (c.a <= 0.002) discard;
  fragColor = c;
}
