#include "preview/Montage.h"

#include <algorithm>

#include "preview/ToneMap.h"

namespace host::preview {

namespace {
constexpr int kColumns = 4;
constexpr int kGap = 4;
constexpr uint8 kGround = 24;
}  // namespace

Montage::Montage(size_t count, int size, int tile) {
  const int balls = static_cast<int>(std::min(count, kMaxBalls));
  if (balls == 0 || size < 1 || tile < 1) return;
  fFactor = std::max(1, (size + tile - 1) / tile);
  fSide = size / fFactor;
  const int columns = std::min(kColumns, balls);
  const int rows = (balls + kColumns - 1) / kColumns;
  fWidth = columns * fSide + (columns + 1) * kGap;
  fHeight = rows * fSide + (rows + 1) * kGap;
  fRgb.assign(static_cast<size_t>(fWidth) * static_cast<size_t>(fHeight) * 3, kGround);
}

void Montage::place(size_t index, const LinearImage& image) {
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
}

}  // namespace host::preview
