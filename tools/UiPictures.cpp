/*
 * Paints the interface pictures pixel by pixel: a panel, the retry and speaker icons and the two
 * result banners. Shapes are functions that return a signed distance in pixels, negative inside,
 * which Coverage turns into the amount handed to Image::Blend. Layers go on from back to front,
 * shadow before rim or outline before fill, so the order of the Blend calls matters. The result
 * pictures share PaintResult, which paints three stars, fits a line of text through TextRasterizer
 * and passes its coverage to PaintBanner.
 */
#include "tools/UiPictures.h"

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

// Coverage of a shape from its signed distance in pixels (negative inside): one pixel of
// anti-aliasing, or `softness` pixels for shadows.
float Coverage(float distance, float softness = 1.0f) {
  // The edge itself gets 0.5. With softness 1 the ramp runs from 1 at half a pixel inside to 0 at
  // half a pixel outside; with softness 3 it spans 1.5 pixels each way.
  return std::clamp(0.5f - distance / softness, 0.0f, 1.0f);
}

// Distances are measured from pixel centres, so a shape edge on a whole coordinate leaves the
// pixels beside it fully in or fully out.
glm::vec2 PixelCenter(int x, int y) {
  return {static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f};
}

float RoundedBox(glm::vec2 p, glm::vec2 center, glm::vec2 halfSize, float radius) {
  // The box is shrunk by the radius, and the radius is taken off the distance at the end, which
  // rounds the corners. The length term counts outside the shrunk box, the min term inside it.
  const glm::vec2 q = glm::abs(p - center) - (halfSize - glm::vec2(radius));
  return glm::length(glm::max(q, glm::vec2(0.0f))) + std::min(std::max(q.x, q.y), 0.0f) - radius;
}

// Signed distance to a simple polygon (negative inside).
float Polygon(glm::vec2 p, std::span<const glm::vec2> v) {
  // Distances stay squared until the return, so one square root serves all the edges. Needs at
  // least one point.
  float d = glm::dot(p - v[0], p - v[0]);
  bool inside = false;
  // j trails i and starts at the last point, so the closing edge is covered without repeating the
  // first point in the list.
  for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i, ++i) {
    const glm::vec2 e = v[j] - v[i];
    const glm::vec2 w = p - v[i];
    // Nearest point on the edge, clamped to its ends. Consecutive points must differ, or the
    // division is by zero.
    const glm::vec2 b = w - e * std::clamp(glm::dot(w, e) / glm::dot(e, e), 0.0f, 1.0f);
    d = std::min(d, glm::dot(b, b));
    // Even-odd test: each edge crossed by a ray toward +x flips the flag. The first condition also
    // leaves out horizontal edges, which would divide by zero in the second.
    if ((v[i].y > p.y) != (v[j].y > p.y) &&
        p.x < (v[j].x - v[i].x) * (p.y - v[i].y) / (v[j].y - v[i].y) + v[i].x) {
      inside = !inside;
    }
  }
  return (inside ? -1.0f : 1.0f) * std::sqrt(d);
}

std::vector<glm::vec2> StarPoints(glm::vec2 center, float outer, float inner) {
  std::vector<glm::vec2> points;
  for (int i = 0; i < 10; ++i) {
    // Picture y grows downward: the first point is straight up.
    const float a = -kPi * 0.5f + kPi * static_cast<float>(i) / 5.0f;
    // Ten points 36 degrees apart alternate between tip and notch, which makes five tips.
    const float r = i % 2 == 0 ? outer : inner;
    points.push_back(center + r * glm::vec2(std::cos(a), std::sin(a)));
  }
  return points;
}

// A star with a dark rim; filled stars are gold and lit from the top, empty ones a dim socket.
void PaintStar(Image& image, glm::vec2 center, float radius, bool filled) {
  const std::vector<glm::vec2> star = StarPoints(center, radius, radius * 0.48f);
  const glm::vec4 rim = filled ? glm::vec4(0.35f, 0.17f, 0.02f, 1.0f) : glm::vec4(0.12f, 0.1f, 0.12f, 1.0f);
  // The margin past the radius leaves room for the 4-pixel rim and the shadow.
  const int reach = static_cast<int>(radius) + 8;
  for (int y = static_cast<int>(center.y) - reach; y <= static_cast<int>(center.y) + reach; ++y) {
    for (int x = static_cast<int>(center.x) - reach; x <= static_cast<int>(center.x) + reach; ++x) {
      if (x < 0 || y < 0 || x >= image.Width() || y >= image.Height()) continue;
      const glm::vec2 p = PixelCenter(x, y);
      const float d = Polygon(p, star);
      // Sampling the star at a point 4 pixels higher moves the shadow 4 pixels down; subtracting 4
      // from the distance grows it to the rim's size.
      image.Blend(x, y, glm::vec4(0, 0, 0, 0.4f), Coverage(Polygon(p - glm::vec2(0, 4), star) - 4.0f, 3.0f));
      image.Blend(x, y, rim, Coverage(d - 4.0f));
      const float t = std::clamp((p.y - (center.y - radius)) / (2.0f * radius), 0.0f, 1.0f);
      const glm::vec3 fill = filled
                                 ? glm::mix(glm::vec3(1.0f, 0.95f, 0.45f), glm::vec3(0.98f, 0.6f, 0.08f), t)
                                 : glm::mix(glm::vec3(0.42f, 0.4f, 0.44f), glm::vec3(0.28f, 0.26f, 0.3f), t);
      image.Blend(x, y, glm::vec4(fill, 1.0f), Coverage(d));
    }
  }
}

// The largest single-line rendering of `text` whose width fits.
TextCoverage FitText(const TextRasterizer& font, const char* text, float capHeight, int padding,
                     int maxWidth) {
  TextCoverage line = font.Render(text, capHeight, padding, 2.0f);
  if (line.Width > maxWidth) {
    const float fitted =
        capHeight * static_cast<float>(maxWidth - 2 * padding) / static_cast<float>(line.Width - 2 * padding);
    line = font.Render(text, std::floor(fitted), padding, 2.0f);
  }
  return line;
}

// Coverage grown by `radius` pixels: the outline round the letters.
std::vector<float> Dilate(const TextCoverage& text, float radius) {
  std::vector<glm::ivec2> offsets;
  std::vector<float> weights;
  const int r = static_cast<int>(std::ceil(radius));
  for (int dy = -r; dy <= r; ++dy) {
    for (int dx = -r; dx <= r; ++dx) {
      // Weights form a disc with a soft edge. For radius 6 an offset of 5 counts fully, one of 6
      // counts half, and anything from 6.5 on is dropped.
      const float w =
          std::clamp(radius + 0.5f - std::sqrt(static_cast<float>(dx * dx + dy * dy)), 0.0f, 1.0f);
      if (w > 0.0f) {
        offsets.emplace_back(dx, dy);
        weights.push_back(w);
      }
    }
  }
  // The result has the same size as the text, so the outline can only grow into the text's
  // padding.
  std::vector<float> grown(text.Values.size(), 0.0f);
  for (int y = 0; y < text.Height; ++y) {
    for (int x = 0; x < text.Width; ++x) {
      float v = 0.0f;
      // Takes the strongest weighted neighbour instead of a sum, so the outline stays within 0..1.
      // At gives 0 outside, so no bounds check is needed.
      for (size_t i = 0; i < offsets.size(); ++i)
        v = std::max(v, text.At(x + offsets[i].x, y + offsets[i].y) * weights[i]);
      grown[static_cast<size_t>(y) * static_cast<size_t>(text.Width) + static_cast<size_t>(x)] = v;
    }
  }
  return grown;
}

// The banner painters fill this by position, so the order of the fields matters.
struct BannerStyle {
  glm::vec3 Top;
  glm::vec3 Bottom;
  glm::vec3 Outline;
};

// Letters at (left, top) of the picture: drop shadow, outline, gradient fill, a shine on their
// upper part. `crack` darkens a jagged line through the fill (the failed banner).
void PaintBanner(Image& image, const TextCoverage& text, int left, int top, const BannerStyle& style,
                 bool crack) {
  // Must stay below the padding PaintResult asks for (10), or the outline is cut off at the
  // picture's edge.
  const float outlineRadius = 6.0f;
  const std::vector<float> outline = Dilate(text, outlineRadius);
  // The shadow reads at shifted positions that can leave the text's area, hence the check.
  auto outlineAt = [&](int x, int y) {
    if (x < 0 || y < 0 || x >= text.Width || y >= text.Height) return 0.0f;
    return outline[static_cast<size_t>(y) * static_cast<size_t>(text.Width) + static_cast<size_t>(x)];
  };
  // Rows of the capitals, for the gradient: the letters' own extent.
  int inkTop = text.Height, inkBottom = 0;
  for (int y = 0; y < text.Height; ++y) {
    for (int x = 0; x < text.Width; ++x) {
      // Faint edge pixels are left out, so the gradient spans the solid part of the letters.
      if (text.At(x, y) > 0.5f) {
        inkTop = std::min(inkTop, y);
        inkBottom = std::max(inkBottom, y);
      }
    }
  }
  // At least 1, so that text without ink or only one row high does not divide by zero.
  const float inkHeight = static_cast<float>(std::max(inkBottom - inkTop, 1));
  for (int y = 0; y < text.Height; ++y) {
    for (int x = 0; x < text.Width; ++x) {
      const int px = left + x;
      const int py = top + y;
      if (px < 0 || py < 0 || px >= image.Width() || py >= image.Height()) continue;
      // Reading one pixel left and six up puts the shadow one right and six down.
      image.Blend(px, py, glm::vec4(0, 0, 0, 0.45f), outlineAt(x - 1, y - 6));
      image.Blend(px, py, glm::vec4(style.Outline, 1.0f), outlineAt(x, y));
      const float t = std::clamp((static_cast<float>(y - inkTop)) / inkHeight, 0.0f, 1.0f);
      glm::vec3 fill = glm::mix(style.Top, style.Bottom, t);
      // The shine is 28% white at the top of the letters and fades to nothing at 38% of their
      // height.
      if (t < 0.38f) fill = glm::mix(fill, glm::vec3(1.0f), 0.28f * (1.0f - t / 0.38f));
      if (crack) {
        // A zig-zag falling across the letters.
        const float u = static_cast<float>(x) / static_cast<float>(text.Width);
        // A triangle wave between 1 and 0 with four and a half periods across the text. At u = 0
        // it is 1 and the line sits at 0.65 of the ink height; at u = 1/9 it is 0 and the line is
        // up at about 0.32. The 0.15 * u term makes it sink toward the right.
        const float zig = std::abs(std::fmod(u * 9.0f, 2.0f) - 1.0f);
        const float line = static_cast<float>(inkTop) + inkHeight * (0.3f + 0.35f * zig + 0.15f * u);
        const float dist = std::abs(static_cast<float>(y) + 0.5f - line);
        // The crack is about 3.2 pixels thick and takes the outline's colour. It changes only the
        // fill, which is then blended by the letters' coverage, so it never shows between them.
        fill = glm::mix(fill, style.Outline, Coverage(dist - 1.6f));
      }
      image.Blend(px, py, glm::vec4(fill, 1.0f), text.At(x, y));
    }
  }
}

Image PaintResult(const TextRasterizer& font, int width, int height, const char* text,
                  const BannerStyle& style, bool starsFilled, bool crack) {
  Image image(width, height);
  // The layout follows the height. At 200, side stars have radius 28 and the middle one 33.6, the
  // side centres lie 72.8 to either side and 9.8 lower, and the text area starts at about 70.
  const float starRadius = static_cast<float>(height) * 0.14f;
  const float starRow = starRadius + 6.0f;
  for (int i = -1; i <= 1; ++i) {
    const float r = i == 0 ? starRadius * 1.2f : starRadius;
    const glm::vec2 c(static_cast<float>(width) * 0.5f + static_cast<float>(i) * starRadius * 2.6f,
                      starRow + (i == 0 ? 0.0f : starRadius * 0.35f));
    PaintStar(image, c, r, starsFilled);
  }
  const int padding = 10;
  const float textTop = starRow + starRadius * 1.3f;
  const TextCoverage line =
      FitText(font, text, static_cast<float>(height) - textTop - 2.0f * static_cast<float>(padding), padding,
              width - 8);
  const int left = (width - line.Width) / 2;
  // Centred in the space under the stars. The line also holds ascent, descent and padding, so it
  // can be taller than that space; it then sticks out equally above and below, and PaintBanner
  // skips pixels outside the picture.
  const int top = static_cast<int>(textTop) + (height - static_cast<int>(textTop) - line.Height) / 2;
  PaintBanner(image, line, left, top, style, crack);
  return image;
}

}  // namespace

Image PaintRoundedPanel(int width, int height, float cornerRadius) {
  Image image(width, height);
  const glm::vec2 center(static_cast<float>(width) * 0.5f, static_cast<float>(height) * 0.5f);
  // One pixel in from the picture's edge, so the anti-aliased border is not cut off.
  const glm::vec2 half = center - glm::vec2(1.0f);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const glm::vec2 p = PixelCenter(x, y);
      const float d = RoundedBox(p, center, half, cornerRadius);
      // A slight fall-off toward the bottom and a darker rim give the row some body under any tint.
      const float t = p.y / static_cast<float>(height);
      float shade = 1.0f - 0.1f * t;
      // Darkens a band about 2.5 pixels wide along the inside of the edge.
      if (d > -2.5f) shade *= 0.78f;
      image.Blend(x, y, glm::vec4(glm::vec3(shade), 1.0f), Coverage(d));
    }
  }
  return image;
}

Image PaintRetryIcon(int size) {
  Image image(size, size);
  const float s = static_cast<float>(size);
  const glm::vec2 center(s * 0.5f, s * 0.53f);
  const float radius = s * 0.30f;
  const float thickness = s * 0.12f;
  // Angles in the picture's frame (y down), so "up" is -90°. The arc runs clockwise on screen from
  // its tail at the upper right round to its head at the top, where the arrowhead points onward.
  const float tail = -35.0f * kPi / 180.0f;
  // The full turn keeps head above tail: the arc runs from -35 to 265 degrees, a sweep of 300, and
  // leaves a gap of 60.
  const float head = -95.0f * kPi / 180.0f + 2.0f * kPi;
  auto arcDistance = [&](glm::vec2 p) {
    const glm::vec2 o = p - center;
    float a = std::atan2(o.y, o.x);
    // atan2 gives -180 to 180, so angles before the tail move up a turn to compare with head. -180
    // becomes 180 and is on the arc; -90 becomes 270 and falls in the gap.
    if (a < tail) a += 2.0f * kPi;
    if (a <= head) return std::abs(glm::length(o) - radius) - thickness * 0.5f;
    const glm::vec2 tailPoint = center + radius * glm::vec2(std::cos(tail), std::sin(tail));
    const glm::vec2 headPoint = center + radius * glm::vec2(std::cos(head), std::sin(head));
    // In the gap the nearer end of the arc counts, which gives the stroke round ends.
    return std::min(glm::distance(p, tailPoint), glm::distance(p, headPoint)) - thickness * 0.5f;
  };
  const glm::vec2 radial(std::cos(head), std::sin(head));
  // The radial direction turned by 90 degrees toward growing angles, which is clockwise with y
  // down.
  const glm::vec2 onward(-radial.y, radial.x);
  const glm::vec2 base = center + radius * radial;
  // A triangle whose base straddles the stroke, 2.3 thicknesses wide, with its tip 1.5 thicknesses
  // ahead.
  const glm::vec2 arrow[] = {base + radial * thickness * 1.15f, base + onward * thickness * 1.5f,
                             base - radial * thickness * 1.15f};
  // The smaller distance joins arc and arrowhead into one shape, so the shadow and the white fill
  // show no seam between them.
  auto shape = [&](glm::vec2 p) { return std::min(arcDistance(p), Polygon(p, arrow)); };
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const glm::vec2 p = PixelCenter(x, y);
      image.Blend(x, y, glm::vec4(0, 0, 0, 0.35f),
                  Coverage(shape(p - glm::vec2(0.0f, s * 0.03f)) - 1.0f, 3.0f));
      image.Blend(x, y, glm::vec4(1.0f), Coverage(shape(p)));
    }
  }
  return image;
}

Image PaintSpeakerIcon(int size, bool muted) {
  Image image(size, size);
  const float s = static_cast<float>(size);
  // The speaker: a box and a cone opening to the right, in the picture's frame (y down).
  const glm::vec2 speaker[] = {{s * 0.16f, s * 0.40f}, {s * 0.30f, s * 0.40f}, {s * 0.48f, s * 0.24f},
                               {s * 0.48f, s * 0.76f}, {s * 0.30f, s * 0.60f}, {s * 0.16f, s * 0.60f}};
  const glm::vec2 center(s * 0.48f, s * 0.50f);
  const float thickness = s * 0.06f;
  // An arc of 50 degrees either way from the +x axis, centred on the cone's opening. Past that
  // limit the distance is to the nearer end point, so the ends are round.
  auto wave = [&](glm::vec2 p, float radius) {
    const glm::vec2 o = p - center;
    const float a = std::atan2(o.y, o.x);
    const float limit = 50.0f * kPi / 180.0f;
    if (std::abs(a) <= limit) return std::abs(glm::length(o) - radius) - thickness * 0.5f;
    const glm::vec2 ends[] = {center + radius * glm::vec2(std::cos(limit), std::sin(limit)),
                              center + radius * glm::vec2(std::cos(limit), -std::sin(limit))};
    return std::min(glm::distance(p, ends[0]), glm::distance(p, ends[1])) - thickness * 0.5f;
  };
  auto segment = [&](glm::vec2 p, glm::vec2 a, glm::vec2 b) {
    const glm::vec2 ab = b - a;
    // Clamping to 0..1 keeps the nearest point on the stroke and rounds its ends; a and b must
    // differ.
    const float t = std::clamp(glm::dot(p - a, ab) / glm::dot(ab, ab), 0.0f, 1.0f);
    return glm::distance(p, a + t * ab) - thickness * 0.5f;
  };
  auto shape = [&](glm::vec2 p) {
    float d = Polygon(p, speaker);
    // Both states keep the speaker in the same place; a cross or two waves fill the space to its
    // right.
    if (muted) {
      d = std::min(d, segment(p, {s * 0.60f, s * 0.36f}, {s * 0.84f, s * 0.64f}));
      d = std::min(d, segment(p, {s * 0.60f, s * 0.64f}, {s * 0.84f, s * 0.36f}));
    } else {
      d = std::min(d, std::min(wave(p, s * 0.17f), wave(p, s * 0.30f)));
    }
    return d;
  };
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const glm::vec2 p = PixelCenter(x, y);
      // The shadow uses the same shape, moved down by 3% of the size and grown by one pixel, and
      // goes under the white fill.
      image.Blend(x, y, glm::vec4(0, 0, 0, 0.35f), Coverage(shape(p - glm::vec2(0.0f, s * 0.03f)) - 1.0f, 3.0f));
      image.Blend(x, y, glm::vec4(1.0f), Coverage(shape(p)));
    }
  }
  return image;
}

Image PaintCompletedPicture(const TextRasterizer& font, int width, int height) {
  // Gold letters, filled stars and no crack.
  return PaintResult(font, width, height, "COMPLETED!",
                     {{1.0f, 0.93f, 0.38f}, {0.97f, 0.58f, 0.07f}, {0.32f, 0.15f, 0.03f}}, true, false);
}

Image PaintFailedPicture(const TextRasterizer& font, int width, int height) {
  // Red letters, empty stars and the crack through the text.
  return PaintResult(font, width, height, "FAILED",
                     {{1.0f, 0.48f, 0.38f}, {0.78f, 0.08f, 0.1f}, {0.24f, 0.03f, 0.05f}}, false, true);
}

}  // namespace tools
