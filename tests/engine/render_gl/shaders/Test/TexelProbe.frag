// A test program that checks a 4 x 2 data texture texel by texel: the quad is cut into a 4 x 2
// grid by its uv, and each cell is green when its texel, fetched as stored, equals the expected
// value (column i of _Row0 for the bottom row, of _Row1 for the top), red when it does not. The
// comparison is exact, so any rounding or clamping on the way to the GPU shows.
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
in vec4 vShadowPos;
uniform sampler2D _DataMap;
uniform mat4 _Row0;
uniform mat4 _Row1;
layout(location = 0) out vec4 fragColor;
void main() {
  ivec2 cell = clamp(ivec2(vUv * vec2(4.0, 2.0)), ivec2(0), ivec2(3, 1));
  vec4 expected = cell.y == 0 ? _Row0[cell.x] : _Row1[cell.x];
  vec4 texel = texelFetch(_DataMap, cell, 0);
  fragColor = texel == expected ? vec4(0.0, 1.0, 0.0, 1.0) : vec4(1.0, 0.0, 0.0, 1.0);
}
