#pragma once

#include "tools/Image.h"
#include "tools/TextRasterizer.h"

namespace tools {

// The depot's interface pictures, drawn in their own colours: the buy button's backgrounds
// (green when it can be bought, grey when not), the bank note that flies from the balance, and
// one icon per upgrade (a miner with a plus, a gold box with a star, a coin, two boxes joining,
// an arrow for the next level).
Image PaintButtonBackground(int width, int height, bool active);
Image PaintBankNote(const TextRasterizer& font, int width, int height);
Image PaintAddCharacterIcon(const TextRasterizer& font, int size);
Image PaintRareBoxIcon(int size);
Image PaintIncomeIcon(const TextRasterizer& font, int size);
Image PaintMergeIcon(int size);
Image PaintNextLevelIcon(int size);

}  // namespace tools
