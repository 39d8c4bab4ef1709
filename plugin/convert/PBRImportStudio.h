// The scene-file import command: the user picks a "qmx" file in the host's
// open-file dialog and every material of it becomes a master shader in the
// current scene. Nothing is attached to shading domains.
#pragma once

#include "PBRContract.h"
#include "TBasicUnknown.h"
#include "TMCString.h"
#include "convert/PBRStudioShaderCreator.h"

class PBRImportStudio : public TBasicSceneCommand, public PBRStudioShaderCreator {
 public:
  static constexpr MCGUID kClassID = pbrcontract::classids::kImportStudio;
  // The file type offered in the dialog.
  static constexpr uint32 kSceneFileType = fourCC("QMX ");
  // Any creator.
  static constexpr uint32 kAnyCreator = fourCC("****");

  PBRImportStudio() = default;
  ~PBRImportStudio() override = default;

  // I3DExSceneCommand. The context object is not kept: each material takes
  // the scene of the host's current context when it is finished.
  MCErr setContext(IMCUnknown*) noexcept override { return mcerr::kNoErr; }
  // Asks for the file and imports it at once; kNotCarriedOut when the user
  // cancels or the import fails (the import's status).
  MCErr prepare() noexcept override;
  // Imports the chosen file, except for the first perform after a prepare
  // that imported it: a prepare followed by perform imports once, and every
  // later perform (a redo) imports again. Always true (the status is
  // prepare's).
  bool perform() noexcept override;

  // IExDataExchanger: the command exchanges no dialog data.
  void* dialogDataAddress() noexcept override { return nullptr; }
  int32 dialogDataSize() noexcept override { return 0; }

  // The full path of the file chosen in the last successful dialog.
  const TMCString& path() const { return scenePath; }

 protected:
  MC_INTERFACE_LIST(PBRImportStudio, mcsdk::OwnClass<PBRImportStudio>, I3DExSceneCommand, IExDataExchanger)

 private:
  TMCString scenePath;
  bool skipNextPerform = false;
};
