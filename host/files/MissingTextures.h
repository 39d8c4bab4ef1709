// The texture files the module looked for and did not find.
//
// The host sees a texture lookup as a pattern on its file objects: a new
// file object is set to a path once, asked `exists` once, answered false,
// and released. Each file object made by the file service reports that
// pattern here when its last reference goes.
#pragma once

#include <string>
#include <unordered_set>
#include <vector>

#include "core/HostJson.h"

namespace host {

class MissingTextures {
 public:
  // Lookups of `path` (compared in its lexically normal form) are not
  // textures and are not listed: the scene file, a role left at "<None>".
  void exclude(const std::string& path);
  // A file object set to `path` (whose normal form is `normal`) found
  // nothing there.
  void noteLookup(const std::string& path, const std::string& normal);

  // An image that exists but could not be decoded: listed after the lookups
  // that found nothing.
  void noteUndecodable(const std::string& path);
  // Forgets the lookups and the exclusions (a new run).
  void clear() {
    fExcluded.clear();
    fPaths.clear();
    fListed.clear();
    fLookups.clear();
  }

  // Each path as the module set it, once, in the order first looked for.
  const std::vector<std::string>& paths() const { return fPaths; }
  // The paths as a JSON array.
  Json json() const;

  // Every lookup that found nothing so far, repeats included, to tell which
  // master shader's build looked for what.
  size_t lookupCount() const { return fLookups.size(); }
  // The paths of lookups [from, to), once each, in order.
  std::vector<std::string> pathsLookedUp(size_t from, size_t to) const;

 private:
  // Lists `path` once, in the order first met.
  void list(const std::string& path);

  std::unordered_set<std::string> fExcluded;  // normal forms
  std::vector<std::string> fPaths;
  std::unordered_set<std::string> fListed;  // the members of fPaths
  std::vector<std::string> fLookups;
};

}  // namespace host
