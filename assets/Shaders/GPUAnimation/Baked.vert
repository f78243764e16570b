// Characters whose animation was baked into a bone texture, skinned here from it: no bone matrix
// is computed on the processor. The baked mesh carries, per vertex, two bone influences in its
// texture-coordinate set 3 (bone, weight, bone, weight); the bone texture holds three rows of every
// bone's skinning matrix for every baked frame: entry (frame * _BoneCount + bone), texels
// 3 * entry + 0, 1, 2, counted row by row from the bottom-left texel of a _BakedTextureWidth-wide
// texture.
//
// Which frame: the animation's own time is _BakedAnimationTime * _AnimationSpeed +
// _BakedAnimationTimeOffset seconds; times _BakedAnimationFPS that is a frame number, wrapped into
// the current animation's _BakedCurrentAnimationFrames frames from
// _BakedCurrentAnimationInitialFrame. With FRAME_BLEND defined the pose is blended between that
// frame and the next (the animation's first after its last), so a crowd baked at 20 frames a
// second moves smoothly; without, the nearer of the two is shown (half the texel reads). The same
// choice is GPUAnimationBaker::SampleBakedFrame on the processor.
//
// Texel reads are clamped to the texture, so no value of these properties reads outside it.
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
layout(location = 4) in vec4 iModel0;
layout(location = 5) in vec4 iModel1;
layout(location = 6) in vec4 iModel2;
layout(location = 7) in vec4 iModel3;
in vec4 _CustomColor;
in vec4 _AnimationSpeed;
in vec4 _BakedAnimationTimeOffset;
in vec4 _BakedCurrentAnimationInitialFrame;
in vec4 _BakedCurrentAnimationFrames;
in vec4 aBoneInfluences;

uniform mat4 uViewProj;
uniform mat4 uLightViewProj;
uniform sampler2D _BakedBonesMap;
uniform float _BoneCount;
uniform float _BakedAnimationFPS;
uniform float _BakedTextureWidth;
uniform float _BakedAnimationTime;

out vec3 vNormal;
out vec2 vUv;
out vec4 vColor;
out vec4 vShadowPos;

// The texture's last texel, and its width as the bake laid it out (and one over it).
ivec2 gLast;
float gWidth;
float gInvWidth;

// Texel `texel` counted row by row. Worked out in floats: integer division by a value the
// compiler cannot see is the dearest thing a vertex can do on a processor-side rasteriser, and
// the product is exact (the bake's widths are powers of two, and texel + 0.5 keeps any other
// width's rounding away from a row's edge).
vec4 BoneTexel(float texel) {
  float row = floor((texel + 0.5) * gInvWidth);
  ivec2 at = ivec2(int(texel - row * gWidth), int(row));
  return texelFetch(_BakedBonesMap, clamp(at, ivec2(0), gLast), 0);
}

// The skinning matrix of a bone at a frame over the whole bake, from its three stored rows.
mat4 BoneMatrix(float frame, float bone) {
  float base = (frame * _BoneCount + bone) * 3.0;
  vec4 r0 = BoneTexel(base);
  vec4 r1 = BoneTexel(base + 1.0);
  vec4 r2 = BoneTexel(base + 2.0);
  return mat4(vec4(r0.x, r1.x, r2.x, 0.0), vec4(r0.y, r1.y, r2.y, 0.0), vec4(r0.z, r1.z, r2.z, 0.0),
              vec4(r0.w, r1.w, r2.w, 1.0));
}

void main() {
  gLast = textureSize(_BakedBonesMap, 0) - 1;
  gWidth = max(floor(_BakedTextureWidth), 1.0);
  gInvWidth = 1.0 / gWidth;
  mat4 skin = mat4(1.0);
  float frames = _BakedCurrentAnimationFrames.x;
  if (frames >= 1.0 && _BoneCount >= 1.0) {
    float f = (_BakedAnimationTime * _AnimationSpeed.x + _BakedAnimationTimeOffset.x) * _BakedAnimationFPS;
    float local = f - frames * floor(f / frames);
    float f0 = min(floor(local), frames - 1.0);
    float blend = clamp(local - f0, 0.0, 1.0);
    float f1 = f0 + 1.0 >= frames ? 0.0 : f0 + 1.0;
    float first = floor(_BakedCurrentAnimationInitialFrame.x);
    float g0 = first + f0;
    float g1 = first + f1;
    float b0 = floor(aBoneInfluences.x);
    float b1 = floor(aBoneInfluences.z);
#if defined(FRAME_BLEND)
    mat4 m0 = BoneMatrix(g0, b0) * (1.0 - blend) + BoneMatrix(g1, b0) * blend;
#else
    mat4 m0 = BoneMatrix(blend < 0.5 ? g0 : g1, b0);
#endif
    skin = m0 * aBoneInfluences.y;
    if (aBoneInfluences.w > 0.0) {
#if defined(FRAME_BLEND)
      mat4 m1 = BoneMatrix(g0, b1) * (1.0 - blend) + BoneMatrix(g1, b1) * blend;
#else
      mat4 m1 = BoneMatrix(blend < 0.5 ? g0 : g1, b1);
#endif
      skin += m1 * aBoneInfluences.w;
    }
  }
  mat4 model = mat4(iModel0, iModel1, iModel2, iModel3);
  vec4 world = model * (skin * vec4(aPosition, 1.0));
  // Skinned as the processor skins normals (by the blended matrix), then placed. Instances are
  // turned and moved, scaled alike on every axis if at all, so the model's own 3 x 3 keeps normals
  // square to their surfaces (the lighting normalises them), without Mesh.vert's inverse per vertex.
  vNormal = mat3(model) * (mat3(skin) * aNormal);
  vUv = aUv;
  vColor = aColor * _CustomColor;
  vShadowPos = uLightViewProj * world;
  gl_Position = uViewProj * world;
}
