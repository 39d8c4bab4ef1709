#include "preview/ToneMap.h"

#include <array>
#include <cmath>

namespace host::preview {

namespace {
constexpr int kSteps = 16384;

struct EncodingTable {
  std::array<uint8, kSteps> code;
  EncodingTable() {
    for (int i = 0; i < kSteps; ++i) {
      const float encoded = linearToSrgb(static_cast<float>(i) / static_cast<float>(kSteps - 1));
      code[static_cast<size_t>(i)] = static_cast<uint8>(std::lround(std::clamp(encoded, 0.0f, 1.0f) * 255.0f));
    }
  }
};
const EncodingTable kTable;
}  // namespace

uint8 displayByte(float linear) {
  const float shown = filmic(linear);  // 0..1
  return kTable.code[static_cast<size_t>(shown * static_cast<float>(kSteps - 1) + 0.5f)];
}

}  // namespace host::preview
