// The texture files the module looked for and did not find.
//
// The host sees a texture lookup as a pattern on its file objects: a new
// file object is set to a path once, asked `exists` once, answered false,
// and released. Each file object made by the file service reports that
// pattern here when its last reference goes.
#pragma once

#include <string>
#include <vector>

#include "HostJson.h"

namespace host {

class MissingTextures {
 public:
  // Lookups of `path` (compared in its lexically normal form) are not
  // textures and are not listed: the scene file, a role left at "<None>".
  void exclude(const std::string& path);
  // A file object set to `path` found nothing there.
  void noteLookup(const std::string& path);

  // Each path as the module set it, once, in the order first looked for.
  const std::vector<std::string>& paths() const { return fPaths; }
  // The paths as a JSON array.
  Json json() const;

 private:
  std::vector<std::string> fExcluded;  // normal forms
  std::vector<std::string> fPaths;
};

}  // namespace host
