/*
 * Answers a module's requests for interface elements, passing the drop area on to the module's own
 * class factory.
 */
#include "ui/HostUIService.h"
#include "PBRContract.h"

#include "core/FaultPlan.h"
#include "scene/HostComponents.h"

namespace host {

MCErr HostUIService::createElement(uint32 classCode, IMCUnknown*, IMCUnknown** out) {
  if (refused(CallKind::UI, "createElement")) return mcerr::kOutOfMemory;
  // Releases what the caller's pointer still holds, so `*out` must be null or an owned reference
  // on entry.
  TMCCountedPtr<IMCUnknown>::adopt(*out).reset();
  *out = nullptr;
  // Noted before the checks, so codes turned down below are listed too.
  requestedCodes.push_back(classCode);
  if (refuseElements || classCode != pbrcontract::codes::kDropArea || !fModule) return mcerr::kClassNotAvailable;
  return createModuleInstance(*fModule, classids::kDropArea, IMCUnknown::kIID, reinterpret_cast<void**>(out));
}

}  // namespace host
