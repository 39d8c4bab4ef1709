// The drop area of a PBRDropPart: accepts drags that carry files and writes
// the dropped file's full path into its owner element's value.
#pragma once

#include "PBRContract.h"
#include "TBasicUnknown.h"

namespace pbrdrop {
constexpr uint32 kFileFlavor = fourCC("iFil");
constexpr uint32 kStringValue = fourCC("str ");
// The class code the host knows the drop area by.
constexpr uint32 kDropAreaCode = pbrcontract::codes::kDropArea;
}  // namespace pbrdrop

class PBRDropArea : public TBasicDropArea {
 public:
  static constexpr MCGUID kClassID = pbrcontract::classids::kDropArea;

  // The owner's host element; no reference is taken, so the area must not
  // outlive its part.
  virtual void setOwner(IMCUnknown* owner) noexcept;

  bool acceptsFlavor(const TMCArray<DragFlavor>& flavors, uint32& chosen) noexcept override;
  // 0; kNotCarriedOut when the host refused to list the package's flavours,
  // to hand out the dropped file or to take its path as the owner's value.
  MCErr receiveDrop(IHostDragPackage* package, uint32 flavor) noexcept override;

 protected:
  MC_INTERFACE_LIST(PBRDropArea, mcsdk::OwnClass<PBRDropArea>, IMFExDropArea)
};
