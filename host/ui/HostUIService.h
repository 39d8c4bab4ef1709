// The host's user-interface service: makes the elements a module asks for
// by class code. The only one the module asks for is its own drop area
// ("PRda"), made through the module's class factory.
#pragma once

#include <vector>

#include "core/HostObject.h"
#include "core/ModuleLibrary.h"

namespace host {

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

}  // namespace host
