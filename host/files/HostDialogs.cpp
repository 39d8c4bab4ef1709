#include "files/HostDialogs.h"

#include "files/HostFiles.h"

namespace host {

MCErr HostFileDialogs::locateFolder(const TMCString& prompt, IHostFileObject* folder) {
  prompts.emplace_back(prompt.data(), prompt.length());
  if (!folderAnswer || !folder) return mcerr::kNotCarriedOut;
  return folder->setPath(TMCString(folderAnswer->data(), folderAnswer->size()), 0);
}

MCErr HostFileDialogs::chooseFileToOpen(const TMCString& prompt, IHostFileObject* file, const TMCArray<uint32>& types,
                                        uint32 creator, int32& outValue) {
  prompts.emplace_back(prompt.data(), prompt.length());
  openTypes.assign(types.begin(), types.end());
  openCreator = creator;
  outValue = 0;
  if (!openAnswer || !file) return mcerr::kNotCarriedOut;
  return file->setPath(TMCString(openAnswer->data(), openAnswer->size()), 0);
}

bool HostFileDialogs::formatForType(uint32 typeCode, FileFormatDescription& out) {
  uint32 kind = 0;
  if (!kindForType(typeCode, kind)) return false;
  out.typeCode = typeCode;
  out.kindCode = kind;
  return true;
}

}  // namespace host
