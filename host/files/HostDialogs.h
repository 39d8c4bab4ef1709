// The host's file dialogs, answered by a script instead of a user, and the
// file-format registry.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/HostObject.h"

namespace host {

class HostFileDialogs : public THostObject<IHostFileDialogs> {
 public:
  HostFileDialogs() : THostObject("file dialogs") {}
  MCErr locateFolder(const TMCString& prompt, IHostFileObject* folder) override;
  MCErr chooseFileToOpen(const TMCString& prompt, IHostFileObject* file, const TMCArray<uint32>& types,
                         uint32 creator, int32& outValue) override;
  bool formatForType(uint32 typeCode, FileFormatDescription& out) override;

  // The answers: a path, or none for a cancelled dialog.
  std::optional<std::string> folderAnswer;
  std::optional<std::string> openAnswer;

  // What the module asked.
  std::vector<std::string> prompts;
  std::vector<uint32> openTypes;
  uint32 openCreator = 0;
};

}  // namespace host
