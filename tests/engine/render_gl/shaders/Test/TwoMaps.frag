// A test program reading two textures: the base map tinted by the mask map.
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
in vec4 vShadowPos;
uniform sampler2D _BaseMap;
uniform sampler2D _MaskMap;
layout(location = 0) out vec4 fragColor;
void main() {
  fragColor = vec4((texture(_BaseMap, vUv) * texture(_MaskMap, vUv) * vColor).rgb, 1.0);
}
