// The lexical rules of path text, as the file layer and the record of
// missing textures compare paths.
#pragma once

#include <string>

namespace host {

// The lexically normal absolute form of `text` (without a folder's trailing
// separator); relative to the working directory of the run, read once.
std::string normalPath(const std::string& text);
// A copy with A-Z turned into a-z (file extensions know no letter case).
std::string lowerAscii(std::string s);

}  // namespace host
