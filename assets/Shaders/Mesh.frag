// Surfaces of meshes: _BaseColor (per instance, in vColor) x _BaseMap (white when unset) x the
// vertex colour; lit (the default) adds the main light with its shadow over the ambient light,
// UNLIT shows the colour as it is. Transparent queues keep the alpha.
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
in vec4 vShadowPos;

uniform sampler2D _BaseMap;

layout(location = 0) out vec4 fragColor;

void main() {
  vec4 base = texture(_BaseMap, vUv) * vColor;
#if defined(UNLIT)
  vec3 rgb = base.rgb;
#else
  vec3 rgb = Lighting(base.rgb, vNormal, vShadowPos);
#endif
  fragColor = vec4(rgb, mix(base.a, 1.0, uOpaque));
}
