// Tinted, roughness-blurred metal reflection (family "shdr", class "PBRm").
//
// | Input | Key    | Meaning               | Default           |
// |-------|--------|-----------------------|-------------------|
// | 0     | "Sh00" | base colour (colour)  | white (1, 1, 1, 1)|
// | 1     | "Sh01" | glossiness (value)    | 1                 |
// | 2     | "Sh02" | metalness (value)     | 1                 |
#pragma once

#include "PBRContract.h"
#include "shaders/TInputShader.h"

namespace pbrmetal {
enum Input : size_t { kBaseColor = 0, kGlossiness = 1, kMetalness = 2, kInputCount = 3 };

constexpr TColorRGBA kDefaultBaseColor{1.0f, 1.0f, 1.0f, 1.0f};
constexpr float kDefaultGlossiness = 1.0f;
constexpr float kDefaultMetalness = 1.0f;

constexpr int32 kReflectionMode = 1;
constexpr float kReflectionLevel = 0.85f;
constexpr float kBlurExponent = 0.33333334f;

constexpr uint16 kOwnShadingFlags = 0x0010;
constexpr uint32 kImplementedOutputs = 0x40;
}  // namespace pbrmetal

using MetalBlock = InputBlock<pbrmetal::kInputCount>;
static_assert(sizeof(MetalBlock) == 24);

namespace pbr {
struct Hsl {
  float h;  // fraction of a turn
  float s;
  float l;
};
Hsl rgbToHsl(float r, float g, float b);
TColor3 hslToRgb(const Hsl& hsl);
}  // namespace pbr

class TPBRMetal : public TInputShader<MetalBlock, pbrmetal::kOwnShadingFlags> {
 public:
  static constexpr MCGUID kClassID = pbrcontract::classids::kMetal;

  uint32 getImplementedOutputs() noexcept override { return pbrmetal::kImplementedOutputs; }
  MCErr sampleReflection(ReflectionSample& reflection, ShadingInput input) noexcept override;
};
