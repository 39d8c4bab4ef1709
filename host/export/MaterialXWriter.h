// A MaterialX 1.39 document for one material: the same inputs as a
// standard_surface and as an open_pbr_surface, each under a surfacematerial
// whose doc says what the material lost. Values the tree builds from
// several nodes are written with MaterialX's own nodes, exactly.
#pragma once

#include <string>
#include <vector>

#include "export/ExportImages.h"
#include "export/ExportMaterial.h"

namespace host::exporting {

// What the MaterialX form of `m` loses beside m.lost, in the words of
// docs/export.md.
std::vector<std::string> materialXLosses(const ExportMaterial& m);

// The document's text; false with a reason when an image cannot be
// referenced.
bool materialXDocument(const ExportMaterial& m, ExportImages& images, std::string& text, std::string& problem);

}  // namespace host::exporting
