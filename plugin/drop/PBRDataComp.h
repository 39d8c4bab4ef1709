// The data component attached to a scene object: its dialog holds a drop
// part; when a scene file ("qmx") is dropped there, the component imports
// the file's materials and puts each master shader on the owner's shading
// domain of the same name.
#pragma once

#include <cstddef>

#include "PBRContract.h"
#include "TBasicUnknown.h"
#include "TMCString.h"
#include "convert/PBRStudioShaderCreator.h"

// The dialog data block, exchanged with the host dialog by address and size.
struct PBRDataCompBlock {
  TMCString droppedPath;  // what the dialog hands over (the drop part's value)
  TMCString comparePath;  // compared with droppedPath; never written here
  int32 ownerId = 0;      // the owner's identifier, set by acceptOwner
  uint8 reserved[4] = {};
};
static_assert(offsetof(PBRDataCompBlock, droppedPath) == 0);
static_assert(offsetof(PBRDataCompBlock, comparePath) == 32);
static_assert(offsetof(PBRDataCompBlock, ownerId) == 64);
static_assert(sizeof(PBRDataCompBlock) == 72);

class PBRDataComp : public TBasicDataComponent, public PBRStudioShaderCreator {
 public:
  static constexpr MCGUID kClassID = pbrcontract::classids::kDataComp;

  PBRDataComp() = default;
  ~PBRDataComp() override = default;

  // Records the object's identifier; true when it has shading domains.
  // False also when the host's object throws.
  bool acceptOwner(IMCUnknown* object, int32, int32) noexcept override;

  void* dialogDataAddress() noexcept override { return &fData; }
  // Imports a newly dropped "qmx" file for the owner; always clears the path
  // and answers 0.
  MCErr dialogDataChanged(int32, void*) noexcept override;
  int32 dialogDataSize() noexcept override { return static_cast<int32>(sizeof(PBRDataCompBlock)); }

  const PBRDataCompBlock& dialogData() const { return fData; }

 protected:
  MC_INTERFACE_LIST(PBRDataComp, mcsdk::OwnClass<PBRDataComp>, I3DExDataComponent, IExDataExchanger)

 private:
  void importDroppedFile();
  // The object this component belongs to: the one the host site reports,
  // else the first object of the current scene whose identifier is ownerId
  // or that holds this component. No reference is kept.
  TMCCountedPtr<IMCUnknown> findOwner();

  PBRDataCompBlock fData;
};
