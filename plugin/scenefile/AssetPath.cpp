/*
 * Finds the file on disk that an image reference means. The decoded text is tried as a path first,
 * then the part behind "/Runtime/" is tried under one content folder after another until a file is
 * there. One host file object serves all these tests and couldBeUnder repoints it too, so a path
 * has to be set again before exists() or fullPath() is asked about it. An AssetFolders handed in
 * carries the answers from one call to the next; without it the host is asked afresh.
 */
#include "scenefile/AssetPath.h"

#include "HostInterfaces.h"
#include "TMCArray.h"
#include "TMCCountedPtr.h"
#include "common/HostCalls.h"
#include "common/HostServices.h"
#include "scenefile/TextOps.h"

namespace {

// The first folder of `rest`, or empty when it names none that could be
// missing on its own (no separator, or ".", ".." or nothing before it).
std::string firstFolder(const std::string& rest) {
  // "Textures/skin.jpg" gives "Textures"; "skin.jpg" and "/skin.jpg" give nothing, and
  // couldBeUnder then leaves the decision to the test of the full path.
  const size_t separator = rest.find_first_of("/\\");
  if (separator == std::string::npos) return std::string();
  std::string folder = rest.substr(0, separator);
  return folder == "." || folder == ".." ? std::string() : folder;
}

// Whether a path `base` + `rest` could be there: false only when the first
// folder of `rest` is known, or now found, not to be there under `base`.
bool couldBeUnder(IHostFileObject* file, const TMCString& base, const std::string& rest,
                  std::unordered_map<std::string, bool>& known) {
  const std::string folder = firstFolder(rest);
  if (folder.empty()) return true;
  const auto it = known.find(folder);
  if (it != known.end()) return it->second;
  // A refusal raises before anything is noted, so a folder is never remembered as absent merely
  // because the host failed.
  pbr::require(file->setPath(base + TMCString(folder), 0), "setPath");
  const bool there = file->exists();
  known.emplace(folder, there);
  return there;
}

}  // namespace

TMCString resolveAssetPath(const std::string& reference, AssetFolders* known) {
  std::string decoded = replaceText(reference, "%2b", "+", false, true);
  decoded = replaceText(decoded, "%5B", "[", false, true);
  decoded = replaceText(decoded, "%5D", "]", false, true);
  decoded = replaceText(decoded, "%20", " ", false, true);
  decoded = replaceText(decoded, "/runtime/", "/Runtime/", true, false);
  const TMCString decodedText(decoded);

  IHostFileService* files = hostServices().files.get();
  if (!files) return decodedText;
  TMCCountedPtr<IHostFileObject> file;
  pbr::require(files->newFileObject(file.put()), file, "newFileObject");
  pbr::require(file->setPath(decodedText, 0), "setPath");
  if (file->exists()) return decodedText;

  // 9 is the length of "/Runtime/", so "/lib/Runtime/Textures/a.jpg" leaves "Textures/a.jpg". The
  // roots below are joined to it with nothing in between.
  const std::string rest = textAfter(decoded, "/Runtime/", 9);
  IHostSceneUtilities* scene = hostServices().scene.get();
  if (rest.empty() || !scene) return decodedText;
  const TMCString restText(rest);
  const auto fullPathOf = [&file] {
    TMCString full;
    file->fullPath(full);
    return full;
  };

  if (known) {
    if (!known->fAsked) {
      TMCArray<TMCString> folders;
      pbr::require(scene->contentFolders(folders), "contentFolders");
      for (const TMCString& folder : folders) {
        AssetFolders::Folder f;
        f.root = folder;
        f.root.substitute('/', '\\', 0);
        known->fFolders.push_back(std::move(f));
      }
      // Set only after the host has delivered its list; a refusal above leaves the question open
      // for the next reference.
      known->fAsked = true;
    }
    for (AssetFolders::Folder& f : known->fFolders) {
      if (couldBeUnder(file.get(), f.root, rest, f.underRoot)) {
        pbr::require(file->setPath(f.root + restText, 0), "setPath");
        if (file->exists()) return fullPathOf();
      }
      if (f.holdsRuntime < 0) {
        // The folder may be a library root rather than its runtime folder.
        f.runtimeRoot = f.root;
        // The first call points the file object at the folder, the rewrite changes the text in
        // runtimeRoot, and the second call points the object at the result, which exists() then
        // tests. holdsRuntime is set last, so a refusal on the way leaves it at -1 and the next
        // lookup starts again from root.
        pbr::require(file->setFolderPath(f.runtimeRoot, 1), "setFolderPath");
        pbr::require(file->rewriteFolderPath(f.runtimeRoot), "rewriteFolderPath");
        pbr::require(file->setFolderPath(f.runtimeRoot, 1), "setFolderPath");
        f.holdsRuntime = file->exists() ? 1 : 0;
      }
      if (f.holdsRuntime && couldBeUnder(file.get(), f.runtimeRoot, rest, f.underRuntime)) {
        pbr::require(file->setPath(f.runtimeRoot + restText, 0), "setPath");
        if (file->exists()) return fullPathOf();
      }
    }
    return decodedText;
  }

  // The same search without a memory, for a caller that passed no AssetFolders.
  TMCArray<TMCString> folders;
  pbr::require(scene->contentFolders(folders), "contentFolders");
  for (const TMCString& folder : folders) {
    TMCString root = folder;
    root.substitute('/', '\\', 0);
    pbr::require(file->setPath(root + restText, 0), "setPath");
    bool found = file->exists();
    if (!found) {
      // The folder may be a library root rather than its runtime folder.
      pbr::require(file->setFolderPath(root, 1), "setFolderPath");
      pbr::require(file->rewriteFolderPath(root), "rewriteFolderPath");
      pbr::require(file->setFolderPath(root, 1), "setFolderPath");
      if (file->exists()) {
        pbr::require(file->setPath(root + restText, 0), "setPath");
        found = file->exists();
      }
    }
    if (found) return fullPathOf();
  }
  return decodedText;
}
