// The module's six entry points: the only symbols it exports.
#include "shell/ComponentTable.h"
#include "common/HostServices.h"
#include "MCErrorTranslator.h"
#include "shell/TComponentFactory.h"

#if defined(_WIN32)
#define PBR_EXPORT __declspec(dllexport)
#else
#define PBR_EXPORT __attribute__((visibility("default")))
#endif

namespace {
bool gCleanedUp = false;

template <class T>
void acquire(IMCUnknown* root, TMCCountedPtr<T>& slot) {
  root->QueryInterface(T::kIID, slot.putVoid());
}
}  // namespace

extern "C" {

PBR_EXPORT MCErr MCDllInit(IMCUnknown* root) {
  gCleanedUp = false;
  HostServices& services = hostServices();
  if (root) {
    acquire(root, services.allocator);
    acquire(root, services.files);
    acquire(root, services.fileDialogs);
    acquire(root, services.components);
    acquire(root, services.ui);
  }
  mcsdk::setAllocator(services.allocator.get());
  mcsdk::installErrorTranslator();
  const MCErr status = mcsdk::guarded([&]() -> MCErr {
    if (!root) MC_THROW(mcerr::kMissingInterface);
    acquire(root, services.scene);
    if (!services.scene) MC_THROW(mcerr::kMissingInterface);
    return mcerr::kNoErr;
  });
  if (status != mcerr::kNoErr) {
    // A module that failed to start keeps no host references.
    mcsdk::setAllocator(nullptr);
    services = HostServices();
    mcsdk::restoreErrorTranslator();
    return mcerr::kInitFailed;
  }
  return mcerr::kNoErr;
}

PBR_EXPORT MCErr MCDllCleanUp() {
  if (gCleanedUp) return mcerr::kNoErr;
  HostServices& services = hostServices();
  services.scene.reset();
  services.components.reset();
  // Strings and objects freed from here on are not given back: the host
  // allocator is gone.
  mcsdk::setAllocator(nullptr);
  services.allocator.reset();
  services.files.reset();
  services.fileDialogs.reset();
  services.ui.reset();
  mcsdk::restoreErrorTranslator();
  gCleanedUp = true;
  return mcerr::kNoErr;
}

PBR_EXPORT MCErr MCDllGetClassObject(const MCGUID* classId, const MCGUID* iid, void** out) {
  // Nothing is read through a null argument, and no factory is made for it.
  if (!classId) return mcerr::kClassNotAvailable;
  if (!iid || !out) return mcerr::kNoInterface;
  TComponentFactory* factory = new TComponentFactory(*classId);
  if (!factory) MC_THROW(mcerr::kOutOfMemory);
  TMCCountedPtr<IMCClassFactory> creation = TMCCountedPtr<IMCClassFactory>::adopt(factory);
  return factory->QueryInterface(*iid, out);
}

PBR_EXPORT MCErr MCDllCanUnloadNow() { return mcsdk::liveObjectCount() <= 0 ? 0 : 1; }

PBR_EXPORT MCErr MCDllInitExceptionTranslator() {
  mcsdk::installErrorTranslator();
  return mcerr::kNoErr;
}

PBR_EXPORT MCErr MCDllCleanUpExceptionTranslator() {
  mcsdk::restoreErrorTranslator();
  return mcerr::kNoErr;
}

}  // extern "C"
