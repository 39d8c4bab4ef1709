/*
 * Keeps two records of paths that gave no usable texture: a log of lookups with repeats, which
 * callers slice by position, and a list without repeats, which becomes the JSON array.
 */
#include "files/MissingTextures.h"

#include <algorithm>

#include "files/PathText.h"

namespace host {

void MissingTextures::exclude(const std::string& path) { fExcluded.push_back(normalPath(path)); }

void MissingTextures::noteLookup(const std::string& path) {
  // Exclusions match by normal form, but both records keep the spelling given, so two spellings of
  // one file are listed apart.
  if (std::find(fExcluded.begin(), fExcluded.end(), normalPath(path)) != fExcluded.end()) return;
  fLookups.push_back(path);
  if (std::find(fPaths.begin(), fPaths.end(), path) == fPaths.end()) fPaths.push_back(path);
}

void MissingTextures::noteUndecodable(const std::string& path) {
  if (std::find(fPaths.begin(), fPaths.end(), path) == fPaths.end()) fPaths.push_back(path);
}

std::vector<std::string> MissingTextures::pathsLookedUp(size_t from, size_t to) const {
  std::vector<std::string> paths;
  // An end past the log is cut to its size: [2, 9) on a log of 5 reads entries 2 to 4.
  for (size_t i = from; i < to && i < fLookups.size(); ++i)
    if (std::find(paths.begin(), paths.end(), fLookups[i]) == paths.end()) paths.push_back(fLookups[i]);
  return paths;
}

Json MissingTextures::json() const {
  Json list = Json::array();
  for (const std::string& path : fPaths) list.push(Json::string(path));
  return list;
}

}  // namespace host
