// Drag packages: what the host hands a drop area when the user drops
// something on it. A package offers flavours in order and, for "iFil", the
// dropped file as a file object.
#pragma once

#include <string>
#include <vector>

#include "files/HostFiles.h"

namespace host {

class HostDragPackage : public THostObject<IHostDragPackage> {
 public:
  HostDragPackage() : THostObject("drag package") {}
  // A package of one dropped file with the flavour "iFil".
  static TMCCountedPtr<HostDragPackage> forFile(const std::string& path);

  MCErr listFlavors(TMCArray<DragFlavor>& out) override;
  MCErr getFlavorData(uint32 flavor, int32 index, FlavorDataRecord* out) override;

  std::vector<uint32> flavors;          // offered, in order
  TMCCountedPtr<HostFileObject> file;   // what "iFil" yields, or nothing
  int flavorDataCalls = 0;

 protected:
  void releaseReferences() override { file.reset(); }
};

// Drops `file` on the drop area of `part` as the host's drag and drop does:
// asks the part for its drop area, offers the package's flavours and, when
// the area accepts one, hands the package over. False when the part has no
// drop area or the area accepted no flavour.
bool dropFileOnPart(IMFExPart* part, const std::string& file);

}  // namespace host
