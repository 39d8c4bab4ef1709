#include "preview/Montage.h"

#include <algorithm>
#include <cstdint>

#include "preview/ToneMap.h"

namespace host::preview {

namespace {
constexpr int kColumns = 4;
constexpr int kGap = 4;
constexpr uint8 kGround = 24;

// Glyphs of three by five dots, a row of three bits each, top row first.
constexpr uint16_t kDigits[10] = {0x7B6F, 0x2C97, 0x73E7, 0x73CF, 0x5BC9, 0x79CF, 0x79EF, 0x7249, 0x7BEF, 0x7BCF};
constexpr uint16_t kLetters[26] = {0x2BED, 0x6BAE, 0x3923, 0x6B6E, 0x79A7, 0x79A4, 0x396B, 0x5BED, 0x7497,
                                   0x126A, 0x5BAD, 0x4927, 0x5FED, 0x6B6D, 0x2B6A, 0x6BA4, 0x2B73, 0x6BAD,
                                   0x388E, 0x7492, 0x5B6F, 0x5B6A, 0x5BFD, 0x5AAD, 0x5A92, 0x72A7};

// The glyph of a character of a label: digits, letters in capitals, a few
// signs; anything else (a character beyond ASCII included) as "?".
uint16_t glyphOf(char c) {
  if (c >= '0' && c <= '9') return kDigits[c - '0'];
  if (c >= 'a' && c <= 'z') return kLetters[c - 'a'];
  if (c >= 'A' && c <= 'Z') return kLetters[c - 'A'];
  switch (c) {
    case ' ': return 0;
    case '-': return 0x01C0;
    case '_': return 0x0007;
    case '.': return 0x0002;
    default: return 0x6282;
  }
}

// A label's characters, one per character of `text` (UTF-8: one per code
// point).
std::string labelChars(const std::string& text) {
  std::string out;
  for (const char c : text)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) out += static_cast<unsigned char>(c) < 0x80 ? c : '?';
  return out;
}

// Writes `text` in light dots on a dark box at (left, top), each dot
// `scale` pixels square, as many characters as fit in `room` pixels.
void writeLabel(std::vector<uint8>& rgb, int width, int height, int left, int top, std::string text, int scale,
                int room) {
  const int fits = std::max(0, (room / scale - 1) / 4);
  if (static_cast<int>(text.size()) > fits) text.resize(static_cast<size_t>(fits));
  while (!text.empty() && text.back() == ' ') text.pop_back();
  const int boxWidth = (static_cast<int>(text.size()) * 4 + 1) * scale, boxHeight = 7 * scale;
  const auto set = [&](int x, int y, uint8 v) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    uint8* p = &rgb[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3];
    p[0] = p[1] = p[2] = v;
  };
  for (int y = 0; y < boxHeight; ++y)
    for (int x = 0; x < boxWidth; ++x) set(left + x, top + y, 16);
  for (size_t d = 0; d < text.size(); ++d) {
    const uint16_t glyph = glyphOf(text[d]);
    for (int row = 0; row < 5; ++row)
      for (int column = 0; column < 3; ++column) {
        if (!((glyph >> (14 - row * 3 - column)) & 1)) continue;
        for (int dy = 0; dy < scale; ++dy)
          for (int dx = 0; dx < scale; ++dx)
            set(left + (1 + static_cast<int>(d) * 4 + column) * scale + dx, top + (1 + row) * scale + dy, 235);
      }
  }
}
}  // namespace

std::string montageFileName(size_t page) {
  return page == 0 ? "contact-sheet.png" : "contact-sheet-" + std::to_string(page + 1) + ".png";
}

Montage::Montage(size_t count, int size, int tile) {
  const int balls = static_cast<int>(std::min(count, kMaxBalls));
  if (balls == 0 || size < 1 || tile < 1) return;
  // Rounded up so that the side stays within the tile: size 300 and tile 128 give factor 3 and
  // side 100. A smaller image keeps its size.
  fFactor = std::max(1, (size + tile - 1) / tile);
  fSide = size / fFactor;
  const int columns = std::min(kColumns, balls);
  const int rows = (balls + kColumns - 1) / kColumns;
  // A gap on both sides of each cell: five balls of side 128 make 4 columns and 2 rows, 532 x 268
  // pixels.
  fWidth = columns * fSide + (columns + 1) * kGap;
  fHeight = rows * fSide + (rows + 1) * kGap;
  fRgb.assign(static_cast<size_t>(fWidth) * static_cast<size_t>(fHeight) * 3, kGround);
}

void Montage::place(size_t index, const LinearImage& image, size_t label, const std::optional<std::string>& name) {
  if (fRgb.empty() || index >= kMaxBalls || image.size / fFactor != fSide) return;
  const int left = kGap + static_cast<int>(index % kColumns) * (fSide + kGap);
  const int top = kGap + static_cast<int>(index / kColumns) * (fSide + kGap);
  const float share = 1.0f / static_cast<float>(fFactor * fFactor);
  for (int y = 0; y < fSide; ++y)
    for (int x = 0; x < fSide; ++x) {
      // The mean light of the pixels under this one.
      Vec3 sum{};
      for (int dy = 0; dy < fFactor; ++dy)
        for (int dx = 0; dx < fFactor; ++dx) sum += image.at(x * fFactor + dx, y * fFactor + dy);
      const Vec3 mean = sum * share;
      uint8* p = &fRgb[(static_cast<size_t>(top + y) * static_cast<size_t>(fWidth) + static_cast<size_t>(left + x)) * 3];
      displayPixel(mean, p);
    }
  // The index always; as much of the name as fits beside it.
  const std::string number = std::to_string(label);
  const int scale = std::max(1, fSide / 64);
  const int room = std::max(fSide - 2, (static_cast<int>(number.size()) * 4 + 1) * scale);
  writeLabel(fRgb, fWidth, fHeight, left + 1, top + 1, name ? number + " " + labelChars(*name) : number, scale, room);
}

}  // namespace host::preview
