// Glyphs are white with their coverage in alpha; pictures are drawn as they are; both tinted.
in vec2 vUv;
in vec4 vColor;

uniform sampler2D uTexture;

layout(location = 0) out vec4 fragColor;

void main() {
  vec4 c = texture(uTexture, vUv) * vColor;
  if (c.a <= 0.002) discard;
  fragColor = c;
}
