// The module as the host sees it: a dynamic library with six entry points.
#pragma once

#include <string>

#include "MCCore.h"

namespace host {

struct ModuleEntryPoints {
  MCErr (*init)(IMCUnknown* root) = nullptr;
  MCErr (*cleanUp)() = nullptr;
  MCErr (*getClassObject)(const MCGUID* classId, const MCGUID* iid, void** out) = nullptr;
  MCErr (*canUnloadNow)() = nullptr;
  MCErr (*initExceptionTranslator)() = nullptr;
  MCErr (*cleanUpExceptionTranslator)() = nullptr;
};

class ModuleLibrary {
 public:
  ModuleLibrary() = default;
  ModuleLibrary(const ModuleLibrary&) = delete;
  ModuleLibrary& operator=(const ModuleLibrary&) = delete;
  ~ModuleLibrary() { unload(); }

  // Loads the library and resolves all six exports; false with a message
  // when either fails.
  bool load(const std::string& path, std::string& error);
  // Uses entry points linked into this executable instead of a library
  // (tests of the module's internals).
  void useLinked(const ModuleEntryPoints& entry) {
    unload();
    fEntry = entry;
    fLinked = true;
  }
  bool linked() const { return fLinked; }
  void unload();
  bool loaded() const { return fHandle != nullptr || fLinked; }
  const ModuleEntryPoints& entry() const { return fEntry; }

 private:
  void* fHandle = nullptr;
  bool fLinked = false;
  ModuleEntryPoints fEntry;
};

// The path of the running executable.
std::string executablePath();
// The module built next to the running executable.
std::string defaultModulePath();

}  // namespace host
