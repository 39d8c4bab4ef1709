// Running one case of pbr-host shade: the case's shader made by the module,
// its inputs as probe nodes, the shader evaluated as the renderer calls it.
#pragma once

#include <string>

#include "core/HostJson.h"
#include "session/HostSession.h"
#include "shade/ShadeCases.h"

namespace pbrhost {

// The module refused to make the shader: not a usage error, a failed case.
struct ShaderUnavailable {
  std::string message;
};

// The result of `c` as shade prints it; throws ShaderUnavailable.
host::Json runShadeCase(host::Session& session, const ShadeCase& c);

}  // namespace pbrhost
