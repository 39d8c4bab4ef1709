/*
 * Loads the module's shared library, fills fEntry with its six exported functions, and works out
 * the library's default path beside the host's executable. load either resolves them all or
 * unloads again, so fEntry is not left half filled. With fLinked set there is no library to open
 * or close: load succeeds at once, and unload clears the flag and the entries.
 */
#include "core/ModuleLibrary.h"

#include "core/Utf8Paths.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#endif

namespace host {

namespace {
void* findSymbol(void* handle, const char* name) {
#ifdef _WIN32
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle), name));
#else
  return dlsym(handle, name);
#endif
}

template <class Fn>
bool resolve(void* handle, const char* name, Fn& fn, std::string& error) {
  void* symbol = findSymbol(handle, name);
  if (!symbol) {
    error = std::string("the module does not export ") + name;
    return false;
  }
  // The cast checks nothing, so the type of fn must match the exported function.
  fn = reinterpret_cast<Fn>(symbol);
  return true;
}
}  // namespace

bool ModuleLibrary::load(const std::string& path, std::string& error) {
  if (fLinked) return true;
  unload();
#ifdef _WIN32
  fHandle = LoadLibraryW(wideText(path).c_str());
  if (!fHandle) {
    error = "cannot load " + path + " (error " + std::to_string(GetLastError()) + ")";
    return false;
  }
#else
  // RTLD_NOW makes unresolved functions fail here rather than at a later call.
  fHandle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!fHandle) {
    // Read once, since dlerror clears its message when it returns it.
    const char* why = dlerror();
    error = "cannot load " + path + ": " + (why ? why : "unknown error");
    return false;
  }
#endif
  // Stops at the first missing name, which is the one error reports.
  const bool ok = resolve(fHandle, "MCDllInit", fEntry.init, error) &&
                  resolve(fHandle, "MCDllCleanUp", fEntry.cleanUp, error) &&
                  resolve(fHandle, "MCDllGetClassObject", fEntry.getClassObject, error) &&
                  resolve(fHandle, "MCDllCanUnloadNow", fEntry.canUnloadNow, error) &&
                  resolve(fHandle, "MCDllInitExceptionTranslator", fEntry.initExceptionTranslator, error) &&
                  resolve(fHandle, "MCDllCleanUpExceptionTranslator", fEntry.cleanUpExceptionTranslator, error);
  if (!ok) unload();
  return ok;
}

void ModuleLibrary::unload() {
  if (fLinked) {
    fLinked = false;
    fEntry = ModuleEntryPoints();
    return;
  }
  if (!fHandle) return;
#ifdef _WIN32
  FreeLibrary(static_cast<HMODULE>(fHandle));
#else
  dlclose(fHandle);
#endif
  fHandle = nullptr;
  fEntry = ModuleEntryPoints();
}

std::string executablePath() {
  std::string exe;
#ifdef _WIN32
  wchar_t buffer[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, buffer, MAX_PATH);
  exe = utf8FromWide(std::wstring(buffer, n));
#else
  char buffer[PATH_MAX];
  // readlink adds no terminating null, so n gives the length; on failure exe stays empty.
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer);
  if (n > 0) exe.assign(buffer, static_cast<size_t>(n));
#endif
  return exe;
}

std::string defaultModulePath() {
#ifdef _WIN32
  const char* name = "pbrmat.dll";
#else
  const char* name = "pbrmat.so";
#endif
  const std::string exe = executablePath();
  // /opt/host/run gives /opt/host/ and the name; without a separator the bare name is returned.
  const size_t slash = exe.find_last_of("/\\");
  return (slash == std::string::npos ? std::string() : exe.substr(0, slash + 1)) + name;
}

}  // namespace host
