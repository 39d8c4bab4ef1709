// The file name of each image of a preview folder.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace host::preview {

// "NNN-<name>.png": the index with at least three digits, then the name
// made safe for a file name on Windows and Linux (characters that either
// refuses, control characters and bytes that are not UTF-8 become "_",
// trailing dots and spaces go, at most 80 bytes); "unnamed" for no name.
std::string previewFileName(size_t index, const std::optional<std::string>& name);

}  // namespace host::preview
