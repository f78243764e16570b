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
// The tunnels' back wall seen through the holes is Mine/BackWall's.
in vec3 vNormal;
in vec4 vColor;
in vec4 vShadowPos;
in vec2 vCells;
in vec3 vLit;
flat in vec2 vMaskOffset;

uniform sampler2D _BaseMap;
uniform sampler2D _MaskMap;
uniform vec4 _TilingScale;
uniform int _AtlasNum;

layout(location = 0) out vec4 fragColor;

void main() {
  ivec2 cells = ivec2(max(_TilingScale.xy, vec2(1.0)));
  ivec2 cell = clamp(ivec2(floor(vCells)), ivec2(0), cells - ivec2(1));
  ivec2 texel = clamp(cell + ivec2(vMaskOffset), ivec2(0), textureSize(_MaskMap, 0) - ivec2(1));
  vec4 mask = texelFetch(_MaskMap, texel, 0);
  if (mask.a < 0.5) discard;
  float bands = float(max(_AtlasNum, 1));
  float band = clamp(floor(mask.g * bands + 0.5), 0.0, bands - 1.0);
  vec2 local = clamp(vCells - vec2(cell), 0.0, 1.0);
  vec3 base = texture(_BaseMap, vec2((band + local.x) / bands, local.y)).rgb;
#if defined(RECEIVE_SHADOWS)
  fragColor = vec4(Lighting(base * vColor.rgb, vNormal, vShadowPos), 1.0);
#else
  fragColor = vec4(base * vLit, 1.0);
#endif
}
