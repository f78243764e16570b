#pragma once

#include "tools/Image.h"
#include "tools/TextRasterizer.h"

namespace tools {

// Sprites the interface tints (UIImage multiplies them by its colour), so they are white with
// alpha: a rounded panel at the proportions of a leaderboard row, and a clockwise "retry" arrow
// with a soft shadow that keeps it readable on light buttons.
Image PaintRoundedPanel(int width, int height, float cornerRadius);
Image PaintRetryIcon(int size);
// The sound toggle: a speaker with two sound waves, or with a cross when muted.
Image PaintSpeakerIcon(int size, bool muted);

// The result banners, drawn in their own colours: "COMPLETED!" in gold under three gold stars, and
// "FAILED" in red, cracked, under three empty stars. Letters have a thick dark outline and a drop
// shadow so they read over the game.
Image PaintCompletedPicture(const TextRasterizer& font, int width, int height);
Image PaintFailedPicture(const TextRasterizer& font, int width, int height);

}  // namespace tools
