/*
 * Answers element requests with a drop area made by the module's own factory, or with
 * kClassNotAvailable. Requests are recorded before they are judged, so refused ones show too.
 */
#include "HostUIService.h"

#include "HostComponents.h"
#include "HostSession.h"

namespace host {

MCErr HostUIService::createElement(uint32 classCode, IMCUnknown*, IMCUnknown** out) {
  // Releases what out held on entry, so it must not be uninitialised.
  TMCCountedPtr<IMCUnknown>::adopt(*out).reset();
  *out = nullptr;
  requestedCodes.push_back(classCode);
  if (refuseElements || classCode != fourCC("PRda") || !fModule) return mcerr::kClassNotAvailable;
  return createModuleInstance(*fModule, classids::kDropArea, IMCUnknown::kIID, reinterpret_cast<void**>(out));
}

HostUIService& offerUIService(Session& session) {
  TMCCountedPtr<HostUIService> service = makeHostObject<HostUIService>(&session.module());
  session.offerService(IHostUIService::kIID, static_cast<IHostUIService*>(service.get()));
  return *service;
}

}  // namespace host
