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

// MCDllInit's steps; raises when the module cannot start.
void startModule(IMCUnknown* root, bool& translatorInstalled) {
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
  translatorInstalled = true;
  if (!root) MC_THROW(mcerr::kMissingInterface);
  acquire(root, services.scene);
  if (!services.scene) MC_THROW(mcerr::kMissingInterface);
}

void releaseServices() {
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
}
}  // namespace

// Nothing an entry point meets leaves it as an exception: each that calls
// the host or allocates runs under a boundary guard; the others raise
// nothing.
extern "C" {

PBR_EXPORT MCErr MCDllInit(IMCUnknown* root) {
  gCleanedUp = false;
  bool translatorInstalled = false;
  const MCErr status = mcsdk::guarded([&] {
    startModule(root, translatorInstalled);
    return mcerr::kNoErr;
  });
  if (status == mcerr::kNoErr) return mcerr::kNoErr;
  // A module that failed to start keeps no host references.
  mcsdk::guardedVoid([] { releaseServices(); });
  if (translatorInstalled) mcsdk::restoreErrorTranslator();
  return mcerr::kInitFailed;
}

PBR_EXPORT MCErr MCDllCleanUp() {
  if (gCleanedUp) return mcerr::kNoErr;
  mcsdk::guardedVoid([] { releaseServices(); });
  mcsdk::restoreErrorTranslator();
  gCleanedUp = true;
  return mcerr::kNoErr;
}

PBR_EXPORT MCErr MCDllGetClassObject(const MCGUID* classId, const MCGUID* iid, void** out) {
  return mcsdk::guarded([&] {
    // Nothing is read through a null argument, and no factory is made for it.
    if (!classId) return mcerr::kClassNotAvailable;
    if (!iid || !out) return mcerr::kNoInterface;
    // Without memory for the factory (the host's kit raises here): no
    // factory, the out slot as it was.
    TComponentFactory* factory = new TComponentFactory(*classId);
    if (!factory) return mcerr::kOutOfMemory;
    TMCCountedPtr<IMCClassFactory> creation = TMCCountedPtr<IMCClassFactory>::adopt(factory);
    return factory->QueryInterface(*iid, out);
  });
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
