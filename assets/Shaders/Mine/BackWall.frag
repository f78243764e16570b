// The tunnels' back wall: _BackWallMap (repeating) once per cell, the cells counted by
// _TilingScale as on the face in front of it.
in vec3 vNormal;
in vec4 vColor;
in vec4 vShadowPos;
in vec2 vCells;
in vec3 vLit;

uniform sampler2D _BackWallMap;

layout(location = 0) out vec4 fragColor;

void main() {
  vec3 wall = texture(_BackWallMap, vCells).rgb;
#if defined(RECEIVE_SHADOWS)
  fragColor = vec4(Lighting(wall * vColor.rgb, vNormal, vShadowPos), 1.0);
#else
  fragColor = vec4(wall * vLit, 1.0);
#endif
}
