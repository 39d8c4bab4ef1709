// Any bytes as the cases of `pbr-host shade`, and the cases run through the
// module's shaders. The input is read as the text of a case file a user
// hands over (the reader either answers checked cases or refuses the text
// with its usage error); or, when its first byte is 0, what follows is read
// as raw cases whose every number is four bytes of the input taken as a float, so that NaNs,
// infinities, huge and denormal numbers and zero vectors reach the shaders
// that JSON text cannot express. Every case that is read is evaluated as
// shade evaluates it, on the shared headless host. A crash, a sanitizer
// finding, a hang, an exception or anything a run leaves behind is a
// failure.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "PBRContract.h"
#include "FuzzHost.h"
#include "shade/ShadeCases.h"
#include "shade/ShadeRunner.h"

namespace {

// Bounds on the work one input may ask for: a case file may hold a million
// draws, which is no fault, only slow.
constexpr int kMostDraws = 64;
constexpr size_t kMostLights = 96;

real32 anyFloat(FuzzedDataProvider& in) {
  const uint32_t bits = in.ConsumeIntegral<uint32_t>();
  real32 f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}
TColor3 anyColor(FuzzedDataProvider& in) { return {anyFloat(in), anyFloat(in), anyFloat(in)}; }
TVector3 anyVector(FuzzedDataProvider& in) { return {anyFloat(in), anyFloat(in), anyFloat(in)}; }

pbrhost::ShadeCase rawCase(FuzzedDataProvider& in) {
  static constexpr struct {
    pbrhost::ShaderKind kind;
    uint32 code;
  } kShaders[] = {{pbrhost::ShaderKind::Corvane, pbrcontract::codes::kCorvane},
                  {pbrhost::ShaderKind::Metal, pbrcontract::codes::kMetal},
                  {pbrhost::ShaderKind::MetalNormal, pbrcontract::codes::kMetalNormal},
                  {pbrhost::ShaderKind::SquareRoot, pbrcontract::codes::kSquareRoot}};
  const auto& shader = kShaders[in.ConsumeIntegralInRange<size_t>(0, 3)];
  pbrhost::ShadeCase c;
  c.kind = shader.kind;
  c.code = shader.code;
  const size_t inputCount = pbrhost::inputKeys(c).size();
  for (size_t k = 0; k < inputCount; ++k) {
    const uint8_t outputs = in.ConsumeIntegral<uint8_t>();
    if (!(outputs & 8)) continue;
    pbrhost::InputDesc input;
    if (outputs & 1) input.value = anyFloat(in);
    if (outputs & 2) input.color = anyColor(in);
    if (outputs & 4) input.vector = anyVector(in);
    c.inputs[k] = input;
  }
  SurfaceSample& s = c.surface;
  s.color = {anyFloat(in), anyFloat(in), anyFloat(in), anyFloat(in)};
  s.specularColor = anyColor(in);
  s.glossiness = anyFloat(in);
  s.ambientFactor = anyFloat(in);
  s.diffuseFactor = anyFloat(in);
  s.glow = anyColor(in);
  s.normal = anyVector(in);
  c.ambient = anyColor(in);
  c.ray = anyVector(in);
  c.requestFlags = in.ConsumeIntegral<uint32>();
  c.useAltLight = in.ConsumeBool();
  c.lightFlags = in.ConsumeIntegral<uint8>();
  c.draws = in.ConsumeIntegralInRange<int>(0, kMostDraws);
  const size_t lights = in.ConsumeIntegralInRange<size_t>(0, kMostLights);
  for (size_t i = 0; i < lights && in.remaining_bytes() > 0; ++i) {
    host::HostLight light;
    light.color = anyColor(in);
    light.altColor = anyColor(in);
    light.direction = anyVector(in);
    light.flag = in.ConsumeIntegral<uint8>();
    light.accepted = in.ConsumeBool();
    c.lights.push_back(light);
  }
  return c;
}

void evaluate(const std::vector<pbrhost::ShadeCase>& cases) {
  fuzzhost::runChecked([&cases](host::Session& s) {
    for (pbrhost::ShadeCase c : cases) {
      c.draws = std::min(c.draws, kMostDraws);
      if (c.lights.size() > kMostLights) c.lights.resize(kMostLights);
      try {
        pbrhost::runShadeCase(s, c);
      } catch (const pbrhost::ShaderUnavailable&) {
        __builtin_trap();  // the module makes each of its shaders
      }
    }
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0 && data[0] == 0) {
    FuzzedDataProvider in(data + 1, size - 1);
    std::vector<pbrhost::ShadeCase> cases;
    while (in.remaining_bytes() > 0 && cases.size() < 8) cases.push_back(rawCase(in));
    evaluate(cases);
    return 0;
  }
  pbrhost::ShadeCases read;
  try {
    read = pbrhost::readShadeCases(std::string(reinterpret_cast<const char*>(data), size));
  } catch (const pbrhost::UsageError&) {
    return 0;
  }
  // What the command relies on for every case it runs.
  for (const pbrhost::ShadeCase& c : read.cases)
    for (size_t k = 0; k < c.inputs.size(); ++k)
      if (c.inputs[k] && k >= pbrhost::inputKeys(c).size()) __builtin_trap();
  evaluate(read.cases);
  return 0;
}
