/*
 * Decodes an image reference, tests it on disk through one host file object, then tries the part
 * behind "/Runtime/" under the content folders in turn. The first folder that yields an existing
 * file wins. The same file object is re-aimed before each test, so every exists() answers for the
 * path set just before it. Without a file service or scene utilities the decoded text is the
 * answer.
 */
#include "scenefile/AssetPath.h"

#include "HostInterfaces.h"
#include "TMCArray.h"
#include "TMCCountedPtr.h"
#include "common/HostCalls.h"
#include "common/HostServices.h"
#include "scenefile/TextOps.h"

TMCString resolveAssetPath(const std::string& reference) {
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

  // 9 is the length of "/Runtime/"; an empty rest ends the search before the content folders are
  // asked for.
  const std::string rest = textAfter(decoded, "/Runtime/", 9);
  IHostSceneUtilities* scene = hostServices().scene.get();
  if (rest.empty() || !scene) return decodedText;
  TMCArray<TMCString> folders;
  pbr::require(scene->contentFolders(folders), "contentFolders");
  const TMCString restText(rest);
  for (const TMCString& folder : folders) {
    TMCString root = folder;
    root.substitute('/', '\\', 0);
    pbr::require(file->setPath(root + restText, 0), "setPath");
    bool found = file->exists();
    if (!found) {
      // The folder may be a library root rather than its runtime folder.
      pbr::require(file->setFolderPath(root, 1), "setFolderPath");
      // The next test and the retried path both use root as it stands after this call.
      pbr::require(file->rewriteFolderPath(root), "rewriteFolderPath");
      pbr::require(file->setFolderPath(root, 1), "setFolderPath");
      if (file->exists()) {
        pbr::require(file->setPath(root + restText, 0), "setPath");
        found = file->exists();
      }
    }
    if (found) {
      TMCString full;
      file->fullPath(full);
      return full;
    }
  }
  return decodedText;
}
