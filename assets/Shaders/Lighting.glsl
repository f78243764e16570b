// The frame's lighting for mesh programs, joined before a program's own fragment source (list it
// first in the definition's "fragment"). The renderer sets these inputs once a frame for every
// mesh program; a program that does not light leaves them unused. Every program is built twice,
// with RECEIVE_SHADOWS for batches that take the shadow map and without for the others, so that
// surfaces no shadow falls on do not pay for the map's taps.
uniform sampler2DShadow uShadowMap;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform float uShadowStrength;
uniform float uShadowTexel;
// 1 for opaque queues (alpha is ignored), 0 for transparent ones.
uniform float uOpaque;

// How lit a point is, 0..1, from its position in the shadow map's space.
float ShadowFactor(vec4 shadowPos) {
#if !defined(RECEIVE_SHADOWS)
  return 1.0;
#else
  vec3 p = shadowPos.xyz / shadowPos.w * 0.5 + 0.5;
  if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
  // Four filtered taps: soft enough to hide the map's texels at a phone's pixel density.
  float d = p.z - 0.0015;
  float lit = 0.0;
  lit += texture(uShadowMap, vec3(p.xy + vec2(-0.5, -0.5) * uShadowTexel, d));
  lit += texture(uShadowMap, vec3(p.xy + vec2(0.5, -0.5) * uShadowTexel, d));
  lit += texture(uShadowMap, vec3(p.xy + vec2(-0.5, 0.5) * uShadowTexel, d));
  lit += texture(uShadowMap, vec3(p.xy + vec2(0.5, 0.5) * uShadowTexel, d));
  return 1.0 - uShadowStrength * (1.0 - lit * 0.25);
#endif
}

// The main light with its shadow over the ambient light.
vec3 Lighting(vec3 albedo, vec3 normal, vec4 shadowPos) {
  vec3 n = normalize(normal);
  float diffuse = max(dot(n, -uLightDir), 0.0);
  return albedo * (uAmbient + uLightColor * diffuse * ShadowFactor(shadowPos));
}
