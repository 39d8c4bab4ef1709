// Turning an image reference of a scene file into a path on disk.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "TMCString.h"

// What one import learns of the host's content folders as it looks up its
// image references, asked of the host once each: the list of folders;
// whether a folder, as a library root, holds a "Runtime" folder; and
// whether the first folder of a reference's path is there under a root.
class AssetFolders {
 public:
  // A new import: nothing is known.
  void forget() {
    fAsked = false;
    fFolders.clear();
  }

 private:
  friend TMCString resolveAssetPath(const std::string& reference, AssetFolders* known);
  struct Folder {
    TMCString root;         // the folder with every "/" turned into "\"
    TMCString runtimeRoot;  // its "Runtime" folder, as the host rewrites it
    int holdsRuntime = -1;  // unknown, no, yes
    // First folder of a path -> there under root / under runtimeRoot.
    std::unordered_map<std::string, bool> underRoot;
    std::unordered_map<std::string, bool> underRuntime;
  };
  bool fAsked = false;
  std::vector<Folder> fFolders;
};

// The reference decoded ("%2B" "%5B" "%5D" "%20", the first "/runtime/"
// re-cased); when that does not exist, the first content folder holding
// the part behind "/Runtime/" gives the host's full path. What is not found
// comes back decoded; a host call refused on the way raises
// (pbr::hostRefused), since what is found would depend on it. With `known`,
// what the import learnt of its content folders is used and added to; a
// path under a folder that is not there is not looked for.
TMCString resolveAssetPath(const std::string& reference, AssetFolders* known = nullptr);
