// Turning an image reference of a scene file into a path on disk.
#pragma once

#include <string>

#include "TMCString.h"

// The reference decoded ("%2B" "%5B" "%5D" "%20", the first "/runtime/"
// re-cased); when that does not exist, the first content folder holding
// the part behind "/Runtime/" gives the host's full path. What is not found
// comes back decoded; a host call refused on the way raises
// (pbr::hostRefused), since what is found would depend on it.
TMCString resolveAssetPath(const std::string& reference);
