#include "shell/TComponentFactory.h"

#include "shell/ComponentTable.h"

MCErr TComponentFactory::CreateInstance(IMCUnknown* outer, const MCGUID& iid, void** out) noexcept {
  // A constructor that runs out of memory answers kOutOfMemory; its object
  // is gone again.
  return mcsdk::guarded([&] {
    IMCUnknown* created = createComponent(fClassId);
    if (!created) return mcerr::kClassNotAvailable;
    // The creation reference, dropped at the end: on success the caller holds
    // the only reference, on failure the object goes with this release.
    TMCCountedPtr<IMCUnknown> creation = TMCCountedPtr<IMCUnknown>::adopt(created);
    TBasicUnknown* counting = static_cast<TBasicUnknown*>(created);
    counting->setOuter(outer);
    const MCErr result = created->QueryInterface(iid, out);
    if (result != mcerr::kNoErr) counting->setOuter(nullptr);
    return result;
  });
}
