// Outer faces show the source mesh's texture; inner faces (laid open by a break) show the
// material's inner colour with a grain, so a broken edge reads as the inside of the thing. Damage
// darkens the part and draws cracks that widen as its hit points fall.
in vec3 vNormal;
in vec2 vUv;
in vec4 vShadowPos;
in vec3 vLocal;
in float vInner;
flat in vec4 vBaseColor;
flat in float vHitPointRate;

uniform sampler2D _BaseMap;
uniform vec4 _InnerColor;
uniform vec4 _CrackColor;
uniform float _CrackScale;

layout(location = 0) out vec4 fragColor;

float Hash(vec3 p) {
  p = fract(p * 0.3183099 + 0.1);
  p *= 17.0;
  return fract(p.x * p.y * p.z * (p.x + p.y + p.z));
}

// Distance to the nearest cell border of a 3D cell pattern: small along the borders, which are
// the cracks.
float CrackDistance(vec3 p) {
  vec3 cell = floor(p);
  vec3 f = fract(p);
  float nearest = 8.0;
  float second = 8.0;
  for (int z = -1; z <= 1; ++z) {
    for (int y = -1; y <= 1; ++y) {
      for (int x = -1; x <= 1; ++x) {
        vec3 o = vec3(float(x), float(y), float(z));
        vec3 point = o + vec3(Hash(cell + o), Hash(cell + o + 17.3), Hash(cell + o + 41.7)) - f;
        float d = dot(point, point);
        if (d < nearest) {
          second = nearest;
          nearest = d;
        } else if (d < second) {
          second = d;
        }
      }
    }
  }
  return sqrt(second) - sqrt(nearest);
}

void main() {
  vec4 outer = texture(_BaseMap, vUv);
  float grain = 0.85 + 0.3 * Hash(floor(vLocal * 8.0));
  vec3 inner = _InnerColor.rgb * grain;
  vec3 base = mix(outer.rgb, inner, vInner) * vBaseColor.rgb;

  float damage = 1.0 - vHitPointRate;
  // Darker as it weakens, down to 45 % just before it breaks.
  base *= mix(1.0, 0.45, damage);
  // Cracks appear after the first hit and widen with the damage.
  float width = damage * 0.18;
  float crack = damage > 0.001 ? 1.0 - smoothstep(width * 0.5, width, CrackDistance(vLocal * _CrackScale)) : 0.0;
  base = mix(base, _CrackColor.rgb, crack);
#if defined(UNLIT)
  vec3 rgb = base;
#else
  vec3 rgb = Lighting(base, vNormal, vShadowPos);
#endif
  fragColor = vec4(rgb, mix(outer.a, 1.0, uOpaque));
}
