// Square root of a value.
//
// | Input | Key    | Meaning        | Default |
// |-------|--------|----------------|---------|
// | 0     | "Sh00" | value (value)  | 1       |
#pragma once

#include "PBRContract.h"
#include "shaders/TInputShader.h"

namespace pbrsqrt {
constexpr float kDefaultValue = 1.0f;
// getShadingFlags ORs this in after merging the input's flags, so the bit is set even when the
// input is empty.
constexpr uint16 kOwnShadingFlags = 0x0010;
constexpr uint32 kImplementedOutputs = 0x02;
}  // namespace pbrsqrt

using SquareRootBlock = InputBlock<1>;
// dialogDataAddress exposes the block itself and dialogDataSize reports its size, so any added
// member would change the layout seen through them.
static_assert(sizeof(SquareRootBlock) == 8);

class PBRSquareRoot : public TInputShader<SquareRootBlock, pbrsqrt::kOwnShadingFlags> {
 public:
  static constexpr MCGUID kClassID = pbrcontract::classids::kSquareRoot;

  uint32 getImplementedOutputs() noexcept override { return pbrsqrt::kImplementedOutputs; }
  MCErr sampleValue(real32& value, bool& auxiliary, void* nodeContext) noexcept override;
};
