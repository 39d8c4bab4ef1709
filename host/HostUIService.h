// The host's user-interface service: makes the elements a module asks for
// by class code. The only one the module asks for is its own drop area
// ("PRda"), made through the module's class factory.
#pragma once

#include <vector>

#include "HostObject.h"
#include "ModuleLibrary.h"

namespace host {

class Session;

class HostUIService : public THostObject<IHostUIService> {
 public:
  explicit HostUIService(const ModuleEntryPoints* module) : THostObject("user-interface service"), fModule(module) {}
  MCErr createElement(uint32 classCode, IMCUnknown* ownerElement, IMCUnknown** out) override;

  // Every class code asked for, in order.
  std::vector<uint32> requestedCodes;
  // Makes every request fail (a host that cannot make the element).
  bool refuseElements = false;

 private:
  const ModuleEntryPoints* fModule;
};

// Offers a new user-interface service on the session's root; call before
// start, since the module takes its services at initialisation. The root
// holds the only reference; the service is returned for inspection.
HostUIService& offerUIService(Session& session);

}  // namespace host
