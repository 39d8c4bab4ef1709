// The class factory handed out by MCDllGetClassObject, one per request.
#pragma once

#include "TBasicUnknown.h"

class TComponentFactory : public TBasicUnknown, public IMCClassFactory {
 public:
  explicit TComponentFactory(const MCGUID& classId) : fClassId(classId) {}
  MC_FORWARD_UNKNOWN(TBasicUnknown)
  MCErr CreateInstance(IMCUnknown* outer, const MCGUID& iid, void** out) noexcept override;
  MCErr LockServer(bool) noexcept override { return mcerr::kNoErr; }

 protected:
  MC_INTERFACE_LIST(TComponentFactory, IMCClassFactory)

 private:
  // A copy, so the caller's identifier need not outlive the request. It is first looked up in
  // CreateInstance: a factory for an unknown class can exist, but creates nothing.
  MCGUID fClassId;
};
