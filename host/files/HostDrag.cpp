#include "files/HostDrag.h"

#include "core/FaultPlan.h"

namespace host {

TMCCountedPtr<HostDragPackage> HostDragPackage::forFile(const std::string& path) {
  TMCCountedPtr<HostDragPackage> package = makeHostObject<HostDragPackage>();
  package->flavors.push_back(fourCC("iFil"));
  package->file = makeHostObject<HostFileObject>();
  const OwnCalls own;
  package->file->setPath(TMCString(path), 0);
  return package;
}

MCErr HostDragPackage::listFlavors(TMCArray<DragFlavor>& out) {
  if (refused(CallKind::Drag, "listFlavors")) return mcerr::kOutOfMemory;
  for (uint32 code : flavors) out.append(DragFlavor{code, 0});
  return mcerr::kNoErr;
}

MCErr HostDragPackage::getFlavorData(uint32 flavor, int32, FlavorDataRecord* out) {
  ++flavorDataCalls;
  if (refused(CallKind::Drag, "getFlavorData")) return mcerr::kOutOfMemory;
  if (!out) return mcerr::kNotCarriedOut;
  bool offered = false;
  for (uint32 code : flavors) offered = offered || code == flavor;
  if (!offered || flavor != fourCC("iFil") || !file) return mcerr::kNotCarriedOut;
  handOut(&out->reference, TMCCountedPtr<IMCUnknown>(static_cast<IHostFileObject*>(file.get())));
  return mcerr::kNoErr;
}

}  // namespace host
