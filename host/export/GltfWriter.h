// One glTF 2.0 file for a whole import: every material on its own sphere,
// the spheres in a row along +x, with the KHR extensions that carry what
// the core cannot (clearcoat, ior, specular, transmission, emissive
// strength). Inputs that glTF cannot express with a factor and an image
// as it stands are baked into images of their own.
#pragma once

#include <string>
#include <vector>

#include "export/ExportImages.h"
#include "export/ExportMaterial.h"

namespace host::exporting {

// The sphere of every material: a unit sphere with the material ball's
// texture coordinates (u once round its front half, v upwards) written as
// glTF reads them (v downwards), and this far apart.
constexpr float kSphereSpacing = 2.5f;
constexpr int kSphereSegments = 64;  // round the equator
constexpr int kSphereRings = 32;     // pole to pole

// Writes `gltfName` and its buffer (the same name with ".bin") into the
// folder; `lost` gets, per material, what its glTF form lost beside m.lost.
bool writeGltf(const std::string& folder, const std::string& gltfName, const std::vector<ExportMaterial>& materials,
               ExportImages& images, std::vector<std::vector<std::string>>& lost, std::vector<std::string>& written,
               std::string& problem);

}  // namespace host::exporting
