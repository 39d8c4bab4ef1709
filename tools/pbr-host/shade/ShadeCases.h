// The cases of pbr-host shade: JSON text read into checked cases. Every
// case is read and checked before any shader is made; bad input throws the
// usage error that names where it is wrong.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "cli/UsageError.h"
#include "RenderRecords.h"
#include "scene/HostLights.h"

namespace pbrhost {

enum class ShaderKind { Corvane, Metal, MetalNormal, SquareRoot };

// The outputs a probe input node yields.
struct InputDesc {
  std::optional<real32> value;
  std::optional<TColor3> color;
  std::optional<TVector3> vector;
};

struct ShadeCase {
  std::optional<std::string> name;  // echoed in the result
  ShaderKind kind = ShaderKind::Corvane;
  uint32 code = 0;  // the shader's four-character code
  std::array<std::optional<InputDesc>, 10> inputs;
  SurfaceSample surface{};
  TColor3 ambient{};
  TVector3 ray{};
  std::vector<host::HostLight> lights;
  uint32 requestFlags = 1;
  bool useAltLight = false;
  uint8 lightFlags = 0;
  int draws = 1;
};

struct ShadeCases {
  std::vector<ShadeCase> cases;
  bool many = false;  // the input was an array (the output is one too)
};

// The cases of `text`: one case object or an array of them. Throws
// UsageError for text that is not JSON or a case that is not valid.
ShadeCases readShadeCases(const std::string& text);

// The parameter keys of the case's shader, one per input in block order.
const std::vector<uint32>& inputKeys(const ShadeCase& c);

}  // namespace pbrhost
