/*
 * Plays the user's part in the file dialogs: a call notes what was asked, then puts the scripted
 * path into the caller's file object or answers kNotCarriedOut as for a cancelled dialog. A
 * refused call returns before noting anything.
 */
#include "files/HostDialogs.h"

#include "core/FaultPlan.h"
#include "files/HostFiles.h"

namespace host {

MCErr HostFileDialogs::locateFolder(const TMCString& prompt, IHostFileObject* folder) {
  if (refused(CallKind::Dialog, "locateFolder")) return mcerr::kOutOfMemory;
  prompts.emplace_back(prompt.data(), prompt.length());
  if (!folderAnswer || !folder) return mcerr::kNotCarriedOut;
  const OwnCalls own;
  return folder->setPath(TMCString(folderAnswer->data(), folderAnswer->size()), 0);
}

MCErr HostFileDialogs::chooseFileToOpen(const TMCString& prompt, IHostFileObject* file, const TMCArray<uint32>& types,
                                        uint32 creator, int32& outValue) {
  if (refused(CallKind::Dialog, "chooseFileToOpen")) return mcerr::kOutOfMemory;
  prompts.emplace_back(prompt.data(), prompt.length());
  openTypes.assign(types.begin(), types.end());
  openCreator = creator;
  // Cleared before the answer is looked at, so a cancelled dialog leaves it at 0 as well.
  outValue = 0;
  if (!openAnswer || !file) return mcerr::kNotCarriedOut;
  const OwnCalls own;
  return file->setPath(TMCString(openAnswer->data(), openAnswer->size()), 0);
}

bool HostFileDialogs::formatForType(uint32 typeCode, FileFormatDescription& out) {
  uint32 kind = 0;
  if (!kindForType(typeCode, kind)) return false;
  // Written only for a known type; otherwise `out` keeps its contents.
  out.typeCode = typeCode;
  out.kindCode = kind;
  return true;
}

}  // namespace host
