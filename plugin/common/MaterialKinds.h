// The "shader" channel texts of the materials that take the layered mapping.
#pragma once

namespace materialkinds {
// A layered material.
inline constexpr const char kUber[] = "studio/material/uber_iray";
// The hair shader: layered, its base mixing forced to 2.
inline constexpr const char kHair[] = "BrindlecapHairShader";
}  // namespace materialkinds
