#include "files/MissingTextures.h"

#include "files/PathText.h"

namespace host {

void MissingTextures::exclude(const std::string& path) { fExcluded.insert(normalPath(path)); }

void MissingTextures::list(const std::string& path) {
  if (fListed.insert(path).second) fPaths.push_back(path);
}

void MissingTextures::noteLookup(const std::string& path, const std::string& normal) {
  if (fExcluded.count(normal)) return;
  fLookups.push_back(path);
  list(path);
}

void MissingTextures::noteUndecodable(const std::string& path) { list(path); }

std::vector<std::string> MissingTextures::pathsLookedUp(size_t from, size_t to) const {
  std::vector<std::string> paths;
  std::unordered_set<std::string> seen;
  for (size_t i = from; i < to && i < fLookups.size(); ++i)
    if (seen.insert(fLookups[i]).second) paths.push_back(fLookups[i]);
  return paths;
}

Json MissingTextures::json() const {
  Json list = Json::array();
  for (const std::string& path : fPaths) list.push(Json::string(path));
  return list;
}

}  // namespace host
