#include "drop/PBRDropArea.h"

void PBRDropArea::setOwner(IMCUnknown* owner) { fOwner = owner; }

bool PBRDropArea::acceptsFlavor(const TMCArray<DragFlavor>& flavors, uint32& chosen) {
  for (const DragFlavor& flavor : flavors)
    if (flavor.code == pbrdrop::kFileFlavor) {
      chosen = pbrdrop::kFileFlavor;
      return true;
    }
  return false;
}

MCErr PBRDropArea::receiveDrop(IHostDragPackage* package, uint32) {
  if (!package) return mcerr::kNoErr;
  TMCArray<DragFlavor> flavors;
  package->listFlavors(flavors);
  TMCCountedPtr<IMCUnknown> dropped;
  for (const DragFlavor& flavor : flavors) {
    if (flavor.code != pbrdrop::kFileFlavor) continue;
    FlavorDataRecord record{};
    package->getFlavorData(pbrdrop::kFileFlavor, 0, &record);
    // The record's reference is the caller's.
    dropped = TMCCountedPtr<IMCUnknown>::adopt(record.reference);
    TMCCountedPtr<IHostFileObject> file = dropped.query<IHostFileObject>();
    if (!file) continue;
    TMCString path;
    file->fullPath(path);
    TMCCountedPtr<IMCUnknown> owner;
    getOwner(owner.put());
    if (TMCCountedPtr<IHostDialogElement> element = owner.query<IHostDialogElement>())
      element->setElementValue(&path, pbrdrop::kStringValue, 1, 1);
  }
  return mcerr::kNoErr;
}
