/*
 * Acts out the drop of one file on a part of the module. dropFileOnPart fetches the part's drop
 * area, lets it choose among the package's flavours, and passes the choice on with the package.
 * The area can then get the file object through getFlavorData.
 */
#include "files/HostDrag.h"

#include "core/FaultPlan.h"
#include "core/ModuleBoundary.h"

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
  // Counted before any check, so refused and unanswered requests are included.
  ++flavorDataCalls;
  if (refused(CallKind::Drag, "getFlavorData")) return mcerr::kOutOfMemory;
  if (!out) return mcerr::kNotCarriedOut;
  bool offered = false;
  for (uint32 code : flavors) offered = offered || code == flavor;
  // Being listed is not enough: another flavour in `flavors` is offered, but asking for its data
  // gives kNotCarriedOut.
  if (!offered || flavor != fourCC("iFil") || !file) return mcerr::kNotCarriedOut;
  handOut(&out->reference, TMCCountedPtr<IMCUnknown>(static_cast<IHostFileObject*>(file.get())));
  return mcerr::kNoErr;
}

bool dropFileOnPart(IMFExPart* part, const std::string& file) {
  TMCCountedPtr<IMCUnknown> area;
  bool handled = false;
  intoModule("getDropArea", [&] { return part->getDropArea(0, 0, 0, area.put(), handled); });
  TMCCountedPtr<IMFExDropArea> dropArea = area.query<IMFExDropArea>();
  if (!dropArea) return false;
  TMCCountedPtr<HostDragPackage> package = HostDragPackage::forFile(file);
  TMCArray<DragFlavor> flavors;
  {
    const OwnCalls own;  // the host's drag and drop asks its own package
    package->listFlavors(flavors);
  }
  uint32 chosen = 0;
  if (!intoModule("acceptsFlavor", [&] { return dropArea->acceptsFlavor(flavors, chosen); })) return false;
  // The result of receiveDrop is not passed on; true means that a flavour was accepted.
  intoModule("receiveDrop", [&] { return dropArea->receiveDrop(package.get(), chosen); });
  return true;
}

}  // namespace host
