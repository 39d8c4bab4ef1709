/*
 * Takes a file from a drag to the dialog: a package is accepted when it offers the file flavour,
 * and on the drop the file's path becomes the value of the owner element set through setOwner.
 */
#include "drop/PBRDropArea.h"

#include "MCErrorTranslator.h"
#include "common/HostCalls.h"

void PBRDropArea::setOwner(IMCUnknown* owner) noexcept { fOwner = owner; }

bool PBRDropArea::acceptsFlavor(const TMCArray<DragFlavor>& flavors, uint32& chosen) noexcept {
  for (const DragFlavor& flavor : flavors)
    if (flavor.code == pbrdrop::kFileFlavor) {
      // Written only on a match; otherwise the caller's value stays untouched.
      chosen = pbrdrop::kFileFlavor;
      return true;
    }
  return false;
}

MCErr PBRDropArea::receiveDrop(IHostDragPackage* package, uint32) noexcept {
  return mcsdk::guarded([&] {
    if (!package) return mcerr::kNoErr;
    TMCArray<DragFlavor> flavors;
    pbr::require(package->listFlavors(flavors), "listFlavors");
    TMCCountedPtr<IMCUnknown> dropped;
    for (const DragFlavor& flavor : flavors) {
      if (flavor.code != pbrdrop::kFileFlavor) continue;
      FlavorDataRecord record{};
      const MCErr given = package->getFlavorData(pbrdrop::kFileFlavor, 0, &record);
      // The record's reference is the caller's.
      dropped = TMCCountedPtr<IMCUnknown>::adopt(record.reference);
      // Checked only after the adoption, so a reference delivered along with an error is still
      // released.
      pbr::require(given, "getFlavorData");
      TMCCountedPtr<IHostFileObject> file = dropped.query<IHostFileObject>();
      if (!file) continue;
      TMCString path;
      file->fullPath(path);
      TMCCountedPtr<IMCUnknown> owner;
      getOwner(owner.put());
      // An owner without the element interface is passed over, and the drop still answers 0.
      if (TMCCountedPtr<IHostDialogElement> element = owner.query<IHostDialogElement>())
        pbr::require(element->setElementValue(&path, pbrdrop::kStringValue, 1, 1), "setElementValue");
    }
    return mcerr::kNoErr;
  });
}
