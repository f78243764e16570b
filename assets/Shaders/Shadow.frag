// Depth only: the shadow map has no colour attachment.
layout(location = 0) out vec4 fragColor;

void main() { fragColor = vec4(1.0); }
