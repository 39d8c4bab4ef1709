/*
 * Lists failed lookups in first-seen order. Repeats are matched on the exact text but exclusions
 * on the normal form: a/b.png and a/./b.png are listed separately, yet excluding one hides both.
 */
#include "MissingTextures.h"

#include <algorithm>

#include "HostFiles.h"

namespace host {

void MissingTextures::exclude(const std::string& path) { fExcluded.push_back(normalPath(path)); }

void MissingTextures::noteLookup(const std::string& path) {
  if (std::find(fPaths.begin(), fPaths.end(), path) != fPaths.end()) return;
  if (std::find(fExcluded.begin(), fExcluded.end(), normalPath(path)) != fExcluded.end()) return;
  fPaths.push_back(path);
}

Json MissingTextures::json() const {
  Json list = Json::array();
  for (const std::string& path : fPaths) list.push(Json::string(path));
  return list;
}

}  // namespace host
