/*
 * Runs the import as a scene command: prepare asks for a file and imports it at once, and perform
 * repeats that import from the stored path when the command is redone. The two share
 * skipNextPerform, which keeps the pair from importing twice.
 */
#include "convert/PBRImportStudio.h"

#include "MCErrorTranslator.h"
#include "common/HostCalls.h"
#include "common/HostServices.h"

MCErr PBRImportStudio::prepare() noexcept {
  return mcsdk::guarded([&] {
    skipNextPerform = false;
    HostServices& services = hostServices();
    if (!services.files || !services.fileDialogs) return mcerr::kNotCarriedOut;
    TMCCountedPtr<IHostFileObject> file;
    pbr::require(services.files->newFileObject(file.put()), file, "newFileObject");
    TMCArray<uint32> types;
    types.append(kSceneFileType);
    int32 ignored = 0;
    if (services.fileDialogs->chooseFileToOpen("Please open qmx file", file.get(), types, kAnyCreator, ignored) !=
        mcerr::kNoErr)
      return mcerr::kNotCarriedOut;
    file->fullPath(scenePath);
    // Set before the import starts, so the perform after a failed import does not try the file
    // again either.
    skipNextPerform = true;
    return importSceneFile(TMCString(scenePath));
  });
}

bool PBRImportStudio::perform() noexcept {
  return mcsdk::guardedOr(false, [&] {
    // The perform that follows prepare's import would import a second time;
    // any later one (a redo) imports again.
    if (skipNextPerform)
      skipNextPerform = false;
    else
      importSceneFile(TMCString(scenePath));
    return true;
  });
}
