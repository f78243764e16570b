// Surfaces of meshes. Material properties by program:
//
// SHADER_LIT / SHADER_UNLIT ("Lit", any other name / names starting with "Unlit"):
//   _BaseColor (colour, per instance) x _BaseMap (texture, white when unset) x vertex colour;
//   lit adds the main light with its shadow over the ambient light.
//
// SHADER_MINE_FACE ("Mine/Face"), the rock face of one container, a quad whose texture
// coordinates run 0..1 across the container:
//   _TilingScale (vector): x, y = the container's cells across and up; the quad is divided into
//     that many cells.
//   _MaskMap (texture, one texel per cell, read exactly, never filtered): A = 0 is a hole (the
//     fragment is discarded and the tunnel behind shows), A = 255 is rock; G is the cell's band,
//     round(255 / _AtlasNum x (level - 1)).
//   _AtlasNum (int): the number of bands in the atlas; the band index is round(G / 255 x
//     _AtlasNum), clamped to 0 .. _AtlasNum - 1.
//   _BaseMap (texture): the block atlas, _AtlasNum vertical bands side by side, band 0 at the
//     left; each cell shows its band once, the cell's own 0..1 square mapped onto the band.
//
// SHADER_MINE_WALL ("Mine/Wall"), the side walls of exposed blocks:
//   _BaseMap as the face's atlas, sampled at the mesh's texture coordinates, which already
//   select the block's band (u in [(level - 1) / n, level / n]). _MaskMap, _TilingScale and
//   _AtlasNum are bound as for the face; walls are only built around solid cells, so the
//   mask never hides one and the program does not need to read it.
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
in vec4 vShadowPos;

uniform sampler2D uBaseMap;
uniform sampler2D uMaskMap;
uniform sampler2DShadow uShadowMap;
uniform vec4 uTilingScale;
uniform int uAtlasNum;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform float uShadowStrength;
uniform float uShadowTexel;
uniform float uReceiveShadows;
uniform float uOpaque;

layout(location = 0) out vec4 fragColor;

float ShadowFactor() {
  if (uReceiveShadows < 0.5) return 1.0;
  vec3 p = vShadowPos.xyz / vShadowPos.w * 0.5 + 0.5;
  if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
  // Four filtered taps: soft enough to hide the map's texels at a phone's pixel density.
  float d = p.z - 0.0015;
  float lit = 0.0;
  lit += texture(uShadowMap, vec3(p.xy + vec2(-0.5, -0.5) * uShadowTexel, d));
  lit += texture(uShadowMap, vec3(p.xy + vec2(0.5, -0.5) * uShadowTexel, d));
  lit += texture(uShadowMap, vec3(p.xy + vec2(-0.5, 0.5) * uShadowTexel, d));
  lit += texture(uShadowMap, vec3(p.xy + vec2(0.5, 0.5) * uShadowTexel, d));
  return 1.0 - uShadowStrength * (1.0 - lit * 0.25);
}

vec3 Lighting(vec3 albedo) {
  vec3 n = normalize(vNormal);
  float diffuse = max(dot(n, -uLightDir), 0.0);
  return albedo * (uAmbient + uLightColor * diffuse * ShadowFactor());
}

void main() {
#if defined(SHADER_MINE_FACE)
  vec2 cells = max(uTilingScale.xy, vec2(1.0));
  ivec2 maskSize = textureSize(uMaskMap, 0);
  vec2 scaled = vUv * cells;
  ivec2 cell = clamp(ivec2(floor(scaled)), ivec2(0), maskSize - ivec2(1));
  vec4 mask = texelFetch(uMaskMap, cell, 0);
  if (mask.a < 0.5) discard;
  int bands = max(uAtlasNum, 1);
  int band = clamp(int(floor(mask.g * float(bands) + 0.5)), 0, bands - 1);
  vec2 local = clamp(scaled - vec2(cell), 0.0, 1.0);
  vec2 atlasUv = vec2((float(band) + local.x) / float(bands), local.y);
  vec4 base = texture(uBaseMap, atlasUv) * vColor;
  fragColor = vec4(Lighting(base.rgb), 1.0);
#elif defined(SHADER_MINE_WALL)
  vec4 base = texture(uBaseMap, vUv) * vColor;
  fragColor = vec4(Lighting(base.rgb), 1.0);
#else
  vec4 base = texture(uBaseMap, vUv) * vColor;
#if defined(SHADER_UNLIT)
  vec3 rgb = base.rgb;
#else
  vec3 rgb = Lighting(base.rgb);
#endif
  fragColor = vec4(rgb, mix(base.a, 1.0, uOpaque));
#endif
}
