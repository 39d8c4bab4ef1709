// Normal jittered by roughness and metalness (family "shdr", class "PBRn").
//
// | Input | Key    | Meaning               | Default     |
// |-------|--------|-----------------------|-------------|
// | 0     | "Sh00" | normal node (vector)  | (0, 0, 1)   |
// | 1     | "Sh01" | glossiness (value)    | 1           |
// | 2     | "Sh02" | metalness (value)     | 1           |
#pragma once

#include "PBRContract.h"
#include "shaders/TInputShader.h"

namespace pbrmetalnormal {
enum Input : size_t { kNormal = 0, kGlossiness = 1, kMetalness = 2, kInputCount = 3 };

constexpr TVector3 kDefaultNormal{0.0f, 0.0f, 1.0f};
constexpr float kDefaultGlossiness = 1.0f;
constexpr float kDefaultMetalness = 1.0f;
constexpr float kJitterScale = 0.05f;

constexpr uint16 kOwnShadingFlags = 0x0010;
constexpr uint32 kImplementedOutputs = 0x08;
}  // namespace pbrmetalnormal

using MetalNormalBlock = InputBlock<pbrmetalnormal::kInputCount>;
static_assert(sizeof(MetalNormalBlock) == 24);

class TPBRMetalNormal : public TInputShader<MetalNormalBlock, pbrmetalnormal::kOwnShadingFlags> {
 public:
  static constexpr MCGUID kClassID = pbrcontract::classids::kMetalNormal;

  uint32 getImplementedOutputs() noexcept override { return pbrmetalnormal::kImplementedOutputs; }
  real32 sampleVector(TVector3& vector, ShadingInput input) noexcept override;
};
