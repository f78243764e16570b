// The side walls of exposed blocks: _BaseMap is the face's block atlas, sampled at the mesh's
// texture coordinates, which already select the block's band (u in [(level - 1) / n, level / n]).
// Walls are only built around solid cells, so the mask never hides one and the program does not
// read it.
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
in vec4 vShadowPos;

uniform sampler2D _BaseMap;

layout(location = 0) out vec4 fragColor;

void main() {
  vec4 base = texture(_BaseMap, vUv) * vColor;
  fragColor = vec4(Lighting(base.rgb, vNormal, vShadowPos), 1.0);
}
