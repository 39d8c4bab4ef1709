// The folder import: the user picks a folder of texture images, the dialog
// offers them per material role (preselected by their names), and on
// confirmation one master shader named after the folder is built from the
// chosen files.
#pragma once

#include <cstddef>

#include "PBRContract.h"
#include "TBasicUnknown.h"
#include "builder/PRBShaderCreator.h"
#include "builder/TextureRoles.h"
#include "files/DirectoryListing.h"

// The block the host's dialog shows and edits, field order = element order.
struct ImportDirectoryDialogData {
  TMCString albedoFile;        // pop-up "Albe"
  TMCString glossFile;         // pop-up "Glos"
  uint8 isRoughness = 0;       // check box "IsRo"
  uint8 reserved1[7] = {};
  TMCString normalFile;        // pop-up "Norm"
  TMCString metalFile;         // pop-up "Meta"
  TMCString occlusionFile;     // pop-up "Ambi"
  TMCString displacementFile;  // pop-up "Disp"; never read
  uint8 optionFlag = 0;        // never read
  uint8 reserved2[3] = {};
  real32 optionAmount = 0.1f;  // never read
  TMCString folderPath;        // the chosen folder's full path (ends in a separator)
  TMCString folderName;        // the chosen folder's name
  uint8 reserved3[8] = {};
};
static_assert(sizeof(ImportDirectoryDialogData) == 280);
static_assert(offsetof(ImportDirectoryDialogData, albedoFile) == 0);
static_assert(offsetof(ImportDirectoryDialogData, glossFile) == 32);
static_assert(offsetof(ImportDirectoryDialogData, isRoughness) == 64);
static_assert(offsetof(ImportDirectoryDialogData, reserved1) == 65);
static_assert(offsetof(ImportDirectoryDialogData, normalFile) == 72);
static_assert(offsetof(ImportDirectoryDialogData, metalFile) == 104);
static_assert(offsetof(ImportDirectoryDialogData, occlusionFile) == 136);
static_assert(offsetof(ImportDirectoryDialogData, displacementFile) == 168);
static_assert(offsetof(ImportDirectoryDialogData, optionFlag) == 200);
static_assert(offsetof(ImportDirectoryDialogData, reserved2) == 201);
static_assert(offsetof(ImportDirectoryDialogData, optionAmount) == 204);
static_assert(offsetof(ImportDirectoryDialogData, folderPath) == 208);
static_assert(offsetof(ImportDirectoryDialogData, folderName) == 240);
static_assert(offsetof(ImportDirectoryDialogData, reserved3) == 272);

class PBRImportDirectory : public TBasicSceneCommand, public PRBShaderCreator {
 public:
  static constexpr MCGUID kClassID = pbrcontract::classids::kImportDirectory;
  // The dialog's top element announces with this event that it has opened.
  static constexpr int32 kDialogOpened = 5109;

  PBRImportDirectory();
  ~PBRImportDirectory() override;

  // I3DExSceneCommand
  MCErr setContext(IMCUnknown* context) noexcept override;
  // 0, or kNotCarriedOut when no folder was chosen or the host refused to
  // list it whole (the code of a TMCException, kOutOfMemory, when memory ran
  // out).
  MCErr prepare() noexcept override;
  // True when the master shader was made. False, with no master shader,
  // when the host refused to fill the dialog, when the host refused a call the
  // shader tree needs (or memory ran out) before the master shader was made,
  // and, with the master shader made but unnamed, when the host refused its
  // name.
  bool perform() noexcept override;

  // IExDataExchanger
  void* dialogDataAddress() noexcept override { return &dialogData; }
  // kMissingInterface for an element that is no dialog element;
  // kNotCarriedOut when the host refused a call while filling the dialog.
  MCErr handleDialogEvent(int32 eventCode, IMCUnknown* element) noexcept override;
  int32 dialogDataSize() noexcept override { return static_cast<int32>(sizeof(ImportDirectoryDialogData)); }

  const ImportDirectoryDialogData& data() const { return dialogData; }
  const FileList& files() const { return fileList; }
  const NameList& names() const { return nameList; }

 protected:
  MC_INTERFACE_LIST(PBRImportDirectory, mcsdk::OwnClass<PBRImportDirectory>, I3DExSceneCommand, IExDataExchanger)

 private:
  ImportDirectoryDialogData dialogData;
  TMCCountedPtr<IHostFileObject> folderFile;
  FileList fileList;
  NameList nameList;
  TMCCountedPtr<IHostScene> targetScene;
  TextureRoleKeywords keywords;
  // The host refused a call while the dialog's pop-ups were filled.
  bool preselectionFailed = false;
};
