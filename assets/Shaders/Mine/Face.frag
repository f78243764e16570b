// The rock face of one container, a quad whose texture coordinates run 0..1 across it:
//   _TilingScale (vector): x, y = the container's cells across and up; the quad is divided into
//     that many cells.
//   _MaskMap (texture, one texel per cell, read exactly, never filtered), the container's cells
//     starting at _MaskOffset: A = 0 is a hole (the fragment is discarded and the tunnel behind
//     shows), A = 255 is rock; G is the cell's band, round(255 / _AtlasNum x (level - 1)).
//   _AtlasNum (int): the number of bands in the atlas; the band index is round(G / 255 x
//     _AtlasNum), clamped to 0 .. _AtlasNum - 1.
//   _BaseMap (texture): the block atlas, _AtlasNum vertical bands side by side, band 0 at the
//     left; each cell shows its band once, the cell's own 0..1 square mapped onto the band.
//   _BackWallMap (texture, repeating): the back wall seen through the holes, drawn on the mesh's
//     quad behind the rock; it repeats once per cell, so its grain keeps the blocks' scale.
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
in vec4 vShadowPos;
flat in vec2 vMaskOffset;
flat in int vBackWall;

uniform sampler2D _BaseMap;
uniform sampler2D _MaskMap;
uniform sampler2D _BackWallMap;
uniform vec4 _TilingScale;
uniform int _AtlasNum;

layout(location = 0) out vec4 fragColor;

void main() {
  vec2 cells = max(_TilingScale.xy, vec2(1.0));
  ivec2 maskSize = textureSize(_MaskMap, 0);
  vec2 scaled = vUv * cells;
  if (vBackWall != 0) {
    vec4 wall = texture(_BackWallMap, scaled) * vColor;
    fragColor = vec4(Lighting(wall.rgb, vNormal, vShadowPos), 1.0);
    return;
  }
  ivec2 cell = clamp(ivec2(floor(scaled)), ivec2(0), ivec2(cells) - ivec2(1));
  ivec2 texel = clamp(cell + ivec2(vMaskOffset), ivec2(0), maskSize - ivec2(1));
  vec4 mask = texelFetch(_MaskMap, texel, 0);
  if (mask.a < 0.5) discard;
  int bands = max(_AtlasNum, 1);
  int band = clamp(int(floor(mask.g * float(bands) + 0.5)), 0, bands - 1);
  vec2 local = clamp(scaled - vec2(cell), 0.0, 1.0);
  vec2 atlasUv = vec2((float(band) + local.x) / float(bands), local.y);
  vec4 base = texture(_BaseMap, atlasUv) * vColor;
  fragColor = vec4(Lighting(base.rgb, vNormal, vShadowPos), 1.0);
}
