// The physically based lighting model (family "shdr", class "Crvl").
//
// | Input | Key    | Meaning                                            | Default           |
// |-------|--------|----------------------------------------------------|-------------------|
// | 0     | "Sh00" | multi-channel surface shader (gets doShade)        | no surface shading|
// | 1     | "Sh01" | metalness (value)                                  | 0                 |
// | 2     | "Sh02" | ambient occlusion (value)                          | 1                 |
// | 3     | "Sh03" | anisotropy (value in 0..1, used as 2v - 1)         | 0.5               |
// | 4     | "Sh04" | top-coat weight (value)                            | 0                 |
// | 5     | "Sh05" | top-coat glossiness (value)                        | 0.5               |
// | 6     | "Sh06" | subsurface amount (value)                          | 0                 |
// | 7     | "Sh07" | subsurface colour (colour)                         | the surface colour|
// | 8     | "Sh08" | second specular lobe glossiness (value)            | second lobe off   |
// | 9     | "Sh09" | weight of the first lobe against the second (value)| second lobe off   |
#pragma once

#include "PBRContract.h"
#include "shaders/LanePaths.h"
#include "shaders/TInputShader.h"

namespace corvane {
// Input slots of the parameter block.
enum Input : size_t {
  kSurface = 0,
  kMetalness = 1,
  kOcclusion = 2,
  kAnisotropy = 3,
  kTopCoatWeight = 4,
  kTopCoatGloss = 5,
  kSubsurfaceAmount = 6,
  kSubsurfaceColor = 7,
  kSecondLobeGloss = 8,
  kFirstLobeWeight = 9,
  kInputCount = 10,
};

// Values of empty inputs. The subsurface colour defaults to the surface
// colour; the second lobe is off while either of its inputs is empty.
constexpr float kDefaultMetalness = 0.0f;
constexpr float kDefaultOcclusion = 1.0f;
constexpr float kDefaultAnisotropy = 0.5f;
constexpr float kDefaultTopCoatWeight = 0.0f;
constexpr float kDefaultTopCoatGloss = 0.5f;
constexpr float kDefaultSubsurfaceAmount = 0.0f;
constexpr float kLobeOff = -1.0f;

constexpr uint16 kOwnShadingFlags = 0x00D0;
constexpr uint32 kImplementedOutputs = 0x0110;
}  // namespace corvane

struct CorvaneBlock {
  static constexpr size_t kInputCount = corvane::kInputCount;
  TMCCountedPtr<IMCUnknown> inputs[kInputCount];
  uint32 extraCode = fourCC("lati");  // stored for the host, not read
  uint32 zero1 = 0;
  uint64 zero2 = 0;
  real32 extraReal = 1.0f;  // stored for the host, not read
  uint32 reserved = 0;
};
static_assert(sizeof(TMCCountedPtr<IMCUnknown>) == 8);
static_assert(sizeof(CorvaneBlock) == 104);
static_assert(offsetof(CorvaneBlock, extraCode) == 80);
static_assert(offsetof(CorvaneBlock, zero1) == 84);
static_assert(offsetof(CorvaneBlock, zero2) == 88);
static_assert(offsetof(CorvaneBlock, extraReal) == 96);
static_assert(offsetof(CorvaneBlock, reserved) == 100);

class TCorvane : public TInputShader<CorvaneBlock, corvane::kOwnShadingFlags> {
 public:
  static constexpr MCGUID kClassID = pbrcontract::classids::kCorvane;

  bool capabilityQuery1() noexcept override { return true; }
  uint32 getImplementedOutputs() noexcept override { return corvane::kImplementedOutputs; }
  bool capabilityQuery2() noexcept override { return true; }
  MCErr doShade(ShadingResult& result, ShadingInput& input, void* extra) noexcept override;
  // Evaluates the accepted lights on the lane path chosen when the module
  // was loaded (pbr::chosenLanePath). When an input node throws, the sample
  // is unlit (unlit).
  void computeLighting(LightingResult& result, const LightingContext& context) noexcept override;
  // Every colour of the result black.
  static void unlit(LightingResult& result) noexcept;
  // The same on `path` (on the widest supported path below it when the
  // processor lacks it): the same operations in the same order, so the same
  // bits on every path; each path is checked against the one-light path.
  void computeLightingOn(pbr::LanePath path, LightingResult& result, const LightingContext& context) const;
  void computeLightingOneByOne(LightingResult& result, const LightingContext& context) const {
    computeLightingOn(pbr::LanePath::one, result, context);
  }

 private:
  void computeLightingWith(LightingResult& result, const LightingContext& context, pbr::LanePath path) const;
};
