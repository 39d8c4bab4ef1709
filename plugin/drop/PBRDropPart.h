// A dialog part holding one string value that the user fills by dropping a
// file on it: its drop area writes the file's full path into the value.
#pragma once

#include "PBRContract.h"
#include "TBasicUnknown.h"
#include "TMCString.h"

class PBRDropPart : public TBasicPart {
 public:
  static constexpr MCGUID kClassID = pbrcontract::classids::kDropPart;

  PBRDropPart() = default;
  ~PBRDropPart() override;

  // The drop area made by attach (empty before); the flag is always set.
  MCErr getDropArea(int32, int32, int32, IMCUnknown** out, bool& handled) noexcept override;
  // "str " only: the part's value; false when it cannot be copied.
  bool getValue(TMCString& out, uint32 valueType) noexcept override;
  // "str " only: stores the value; true exactly when it changed. Without
  // memory for it, false and the old value kept.
  bool setValue(const TMCString& value, uint32 valueType) noexcept override;
  // Makes the drop area through the host and makes the part's element its
  // owner.
  void attach() noexcept override;

 protected:
  MC_INTERFACE_LIST(PBRDropPart, mcsdk::OwnClass<PBRDropPart>, IMFExPart, IMFExResponder)

 private:
  TMCCountedPtr<IMCUnknown> dropArea;
  TMCString partValue;
};
