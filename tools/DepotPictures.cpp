/*
 * Draws each depot picture as layers of simple shapes, with no image files as input. A painter
 * makes an Image, describes each shape as a signed distance in pixels, negative inside, and
 * PaintShape turns that distance into shadow, rim and fill. Later calls cover earlier ones, so the
 * order of calls is the layering, and lettering comes last. Icon shapes are placed in fractions of
 * the requested size, while rims and text outlines are fixed in pixels and so look heavier on a
 * smaller icon.
 */
#include "tools/DepotPictures.h"

#include <algorithm>
#include <cmath>
#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <span>
#include <vector>

namespace tools {

namespace {

constexpr float kPi = 3.14159265358979f;

// Turns a signed distance into opacity with a linear ramp `softness` pixels wide, centred on the
// edge. With softness 1, a distance of -0.5 gives 1, 0 gives 0.5 and 0.5 gives 0, which smooths
// the edge. `softness` must not be zero.
float Coverage(float distance, float softness = 1.0f) { return std::clamp(0.5f - distance / softness, 0.0f, 1.0f); }

// Sampling at pixel middles keeps centred shapes symmetrical: in a 128-pixel picture the first and
// last samples, 0.5 and 127.5, both lie 63.5 from the centre at 64.
glm::vec2 PixelCenter(int x, int y) { return {static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f}; }

// Measures to a box shrunk by `radius`, then subtracts the radius to round the corners. `halfSize`
// is the full half extent, so the radius must not exceed its smaller side. With half size (10, 10)
// and radius 4, a point 12 to the right of the centre has q = (6, -6) and a distance of 6 - 4 = 2.
float RoundedBox(glm::vec2 p, glm::vec2 center, glm::vec2 halfSize, float radius) {
  const glm::vec2 q = glm::abs(p - center) - (halfSize - glm::vec2(radius));
  return glm::length(glm::max(q, glm::vec2(0.0f))) + std::min(std::max(q.x, q.y), 0.0f) - radius;
}

float Circle(glm::vec2 p, glm::vec2 center, float radius) { return glm::distance(p, center) - radius; }

// Signed distance to a closed outline, which may be concave, as the star and arrows are. Corners
// must follow one another round the outline, in either direction. There must be at least one, and
// no two neighbours may coincide, or an edge of length zero would divide by zero.
float Polygon(glm::vec2 p, std::span<const glm::vec2> v) {
  float d = glm::dot(p - v[0], p - v[0]);
  bool inside = false;
  // `j` trails `i` and starts at the last corner, so the closing edge is included without
  // repeating the first corner.
  for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i, ++i) {
    const glm::vec2 e = v[j] - v[i];
    const glm::vec2 w = p - v[i];
    // The projection is clamped to the edge's ends, so beyond an end the distance is taken to the
    // corner and not to the endless line.
    const glm::vec2 b = w - e * std::clamp(glm::dot(w, e) / glm::dot(e, e), 0.0f, 1.0f);
    d = std::min(d, glm::dot(b, b));
    // Each edge crossed by a ray running right from `p` flips `inside`. The first test is false
    // for level edges, which keeps the division away from zero, and it counts a corner shared by
    // two edges consistently.
    if ((v[i].y > p.y) != (v[j].y > p.y) && p.x < (v[j].x - v[i].x) * (p.y - v[i].y) / (v[j].y - v[i].y) + v[i].x) {
      inside = !inside;
    }
  }
  return (inside ? -1.0f : 1.0f) * std::sqrt(d);
}

// Fills a shape given by its signed distance with a dark rim and a soft shadow below, the fill
// shaded from `top` to `bottom` across the picture's height.
template <class Shape>
void PaintShape(Image& image, Shape shape, glm::vec3 top, glm::vec3 bottom, float rim = 3.0f) {
  const float h = static_cast<float>(image.Height());
  for (int y = 0; y < image.Height(); ++y) {
    for (int x = 0; x < image.Width(); ++x) {
      const glm::vec2 p = PixelCenter(x, y);
      const float d = shape(p);
      // Skips pixels that neither the shape nor its shadow can reach. The limit of 12 has to stay
      // above the rim width plus half a pixel, or wide rims would be cut off.
      if (d > 12.0f && shape(p - glm::vec2(0.0f, h * 0.04f)) > 12.0f) continue;
      // Sampling 4% of the height further up moves the shadow down, by 5.12 pixels in a 128-pixel
      // picture. It is grown by one pixel and faded over three.
      image.Blend(x, y, glm::vec4(0, 0, 0, 0.3f), Coverage(shape(p - glm::vec2(0.0f, h * 0.04f)) - 1.0f, 3.0f));
      const glm::vec3 fill = glm::mix(top, bottom, p.y / h);
      // The rim is the whole shape grown by `rim` pixels, and the fill then covers all but its
      // outer band. The rim therefore adds to the size of the shape, and painters must leave room
      // for it.
      image.Blend(x, y, glm::vec4(fill * 0.45f, 1.0f), Coverage(d - rim));
      image.Blend(x, y, glm::vec4(fill, 1.0f), Coverage(d));
    }
  }
}

// Letters in `color` centred at `center` with a dark outline.
void PaintText(Image& image, const TextRasterizer& font, const char* text, float capHeight, glm::vec2 center,
               glm::vec3 color) {
  const TextCoverage line = font.Render(text, capHeight, 4);
  const int left = static_cast<int>(center.x) - line.Width / 2;
  const int top = static_cast<int>(center.y) - line.Height / 2;
  for (int y = 0; y < line.Height; ++y) {
    for (int x = 0; x < line.Width; ++x) {
      const int px = left + x, py = top + y;
      // Parts of the text that fall outside the picture are dropped.
      if (px < 0 || py < 0 || px >= image.Width() || py >= image.Height()) continue;
      float outline = 0.0f;
      // The strongest coverage within two pixels in both directions thickens the letter into its
      // outline. The letter itself must be blended afterwards to stay visible on top.
      for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) outline = std::max(outline, line.At(x + dx, y + dy));
      image.Blend(px, py, glm::vec4(0.1f, 0.08f, 0.05f, 1.0f), outline);
      image.Blend(px, py, glm::vec4(color, 1.0f), line.At(x, y));
    }
  }
}

}  // namespace

Image PaintButtonBackground(int width, int height, bool active) {
  Image image(width, height);
  const glm::vec2 center(static_cast<float>(width) * 0.5f, static_cast<float>(height) * 0.5f);
  // The 4-pixel rim fills the margin at the left and right, and leaves 2 of the 6 pixels above and
  // below.
  const glm::vec2 half = center - glm::vec2(4.0f, 6.0f);
  const glm::vec3 top = active ? glm::vec3(0.45f, 0.86f, 0.35f) : glm::vec3(0.55f, 0.55f, 0.58f);
  const glm::vec3 bottom = active ? glm::vec3(0.16f, 0.55f, 0.16f) : glm::vec3(0.32f, 0.32f, 0.36f);
  PaintShape(image, [&](glm::vec2 p) { return RoundedBox(p, center, half, 22.0f); }, top, bottom, 4.0f);
  return image;
}

Image PaintBankNote(const TextRasterizer& font, int width, int height) {
  Image image(width, height);
  const glm::vec2 center(static_cast<float>(width) * 0.5f, static_cast<float>(height) * 0.5f);
  PaintShape(image, [&](glm::vec2 p) { return RoundedBox(p, center, center - glm::vec2(4.0f), 6.0f); },
             glm::vec3(0.55f, 0.85f, 0.45f), glm::vec3(0.3f, 0.62f, 0.25f));
  PaintShape(image, [&](glm::vec2 p) { return Circle(p, center, static_cast<float>(height) * 0.3f); },
             glm::vec3(0.75f, 0.95f, 0.65f), glm::vec3(0.55f, 0.8f, 0.45f), 2.0f);
  PaintText(image, font, "$", static_cast<float>(height) * 0.36f, center, glm::vec3(0.2f, 0.5f, 0.15f));
  return image;
}

Image PaintAddCharacterIcon(const TextRasterizer& font, int size) {
  Image image(size, size);
  const float s = static_cast<float>(size);
  // A miner: helmet-yellow head over a blue body.
  PaintShape(image, [&](glm::vec2 p) { return RoundedBox(p, {s * 0.42f, s * 0.72f}, {s * 0.22f, s * 0.18f}, s * 0.1f); },
             glm::vec3(0.35f, 0.55f, 0.95f), glm::vec3(0.2f, 0.35f, 0.75f));
  // The head ends at 0.53 of the size and the body starts at 0.54, so at 128 pixels their rims
  // close the gap. The helmet comes next because it has to cover the top of the head.
  PaintShape(image, [&](glm::vec2 p) { return Circle(p, {s * 0.42f, s * 0.36f}, s * 0.17f); },
             glm::vec3(1.0f, 0.85f, 0.65f), glm::vec3(0.92f, 0.7f, 0.5f));
  PaintShape(image, [&](glm::vec2 p) { return RoundedBox(p, {s * 0.42f, s * 0.24f}, {s * 0.2f, s * 0.07f}, s * 0.05f); },
             glm::vec3(1.0f, 0.85f, 0.2f), glm::vec3(0.95f, 0.65f, 0.1f));
  PaintText(image, font, "+", s * 0.4f, {s * 0.76f, s * 0.7f}, glm::vec3(1.0f));
  return image;
}

Image PaintRareBoxIcon(int size) {
  Image image(size, size);
  const float s = static_cast<float>(size);
  PaintShape(image, [&](glm::vec2 p) { return RoundedBox(p, {s * 0.5f, s * 0.6f}, {s * 0.34f, s * 0.26f}, s * 0.05f); },
             glm::vec3(1.0f, 0.88f, 0.35f), glm::vec3(0.9f, 0.58f, 0.1f));
  std::vector<glm::vec2> star;
  // Ten corners 36 degrees apart alternate between the outer and inner radius, giving five points.
  // The start at minus a quarter turn points up because y grows downward: corner 0 lies at (0.5,
  // 0.38) of the size.
  for (int i = 0; i < 10; ++i) {
    const float a = -kPi * 0.5f + kPi * static_cast<float>(i) / 5.0f;
    const float r = (i % 2 == 0 ? 0.2f : 0.09f) * s;
    star.push_back(glm::vec2(s * 0.5f, s * 0.58f) + r * glm::vec2(std::cos(a), std::sin(a)));
  }
  PaintShape(image, [&](glm::vec2 p) { return Polygon(p, star); }, glm::vec3(1.0f), glm::vec3(1.0f, 0.95f, 0.8f), 2.0f);
  return image;
}

Image PaintIncomeIcon(const TextRasterizer& font, int size) {
  Image image(size, size);
  const float s = static_cast<float>(size);
  PaintShape(image, [&](glm::vec2 p) { return Circle(p, {s * 0.5f, s * 0.5f}, s * 0.38f); },
             glm::vec3(1.0f, 0.9f, 0.4f), glm::vec3(0.92f, 0.62f, 0.12f));
  // The smaller disc leaves a band of the first one showing as the coin's edge. Its shading runs
  // from darker to lighter, opposite to the outer disc, which sets the two apart.
  PaintShape(image, [&](glm::vec2 p) { return Circle(p, {s * 0.5f, s * 0.5f}, s * 0.28f); },
             glm::vec3(0.98f, 0.78f, 0.25f), glm::vec3(1.0f, 0.88f, 0.4f), 1.5f);
  PaintText(image, font, "$", s * 0.4f, {s * 0.5f, s * 0.5f}, glm::vec3(1.0f, 0.97f, 0.8f));
  return image;
}

Image PaintMergeIcon(int size) {
  Image image(size, size);
  const float s = static_cast<float>(size);
  // Two small boxes at the top, an arrow down into one big box.
  for (float cx : {0.28f, 0.72f}) {
    PaintShape(image, [&](glm::vec2 p) { return RoundedBox(p, {s * cx, s * 0.22f}, {s * 0.13f, s * 0.11f}, s * 0.03f); },
               glm::vec3(0.8f, 0.6f, 0.38f), glm::vec3(0.6f, 0.42f, 0.24f));
  }
  // Seven corners in order round the outline: a shaft 0.2 of the size wide, a head 0.4 wide, and
  // the tip at 0.6, just above the big box, whose top is at 0.63.
  const glm::vec2 arrow[] = {{s * 0.4f, s * 0.38f}, {s * 0.6f, s * 0.38f}, {s * 0.6f, s * 0.48f},
                             {s * 0.7f, s * 0.48f}, {s * 0.5f, s * 0.6f},  {s * 0.3f, s * 0.48f},
                             {s * 0.4f, s * 0.48f}};
  PaintShape(image, [&](glm::vec2 p) { return Polygon(p, arrow); }, glm::vec3(1.0f), glm::vec3(0.9f), 2.0f);
  PaintShape(image, [&](glm::vec2 p) { return RoundedBox(p, {s * 0.5f, s * 0.78f}, {s * 0.24f, s * 0.15f}, s * 0.04f); },
             glm::vec3(0.85f, 0.62f, 0.38f), glm::vec3(0.62f, 0.42f, 0.22f));
  return image;
}

Image PaintNextLevelIcon(int size) {
  Image image(size, size);
  const float s = static_cast<float>(size);
  // Points right and mirrors about the middle height: the shaft spans 0.38 to 0.62, the head 0.2
  // to 0.8, and the tip sits at 0.85. Move corners in pairs to keep it even.
  const glm::vec2 arrow[] = {{s * 0.2f, s * 0.38f}, {s * 0.55f, s * 0.38f}, {s * 0.55f, s * 0.2f},
                             {s * 0.85f, s * 0.5f}, {s * 0.55f, s * 0.8f},  {s * 0.55f, s * 0.62f},
                             {s * 0.2f, s * 0.62f}};
  PaintShape(image, [&](glm::vec2 p) { return Polygon(p, arrow); }, glm::vec3(1.0f, 0.95f, 0.5f),
             glm::vec3(0.95f, 0.6f, 0.1f));
  return image;
}

}  // namespace tools
