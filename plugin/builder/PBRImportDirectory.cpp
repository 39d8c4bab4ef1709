#include "builder/PBRImportDirectory.h"

#include "MCErrorTranslator.h"
#include "common/HostCalls.h"
#include "common/HostServices.h"

PBRImportDirectory::PBRImportDirectory() = default;

PBRImportDirectory::~PBRImportDirectory() = default;

MCErr PBRImportDirectory::setContext(IMCUnknown* context) noexcept {
  return mcsdk::guarded([&] {
    const TMCCountedPtr<IHostContext> hostContext = queryInterface<IHostContext>(context);
    if (!hostContext) return mcerr::kNoErr;
    TMCCountedPtr<IHostScene> scene;
    // A context that gives no scene leaves none: perform then makes nothing.
    hostContext->scene(scene.put());
    if (!(scene == targetScene)) targetScene = std::move(scene);
    return mcerr::kNoErr;
  });
}

MCErr PBRImportDirectory::prepare() noexcept {
  return mcsdk::guarded([&] {
    const HostServices& services = hostServices();
    if (!services.files || !services.fileDialogs) return mcerr::kNotCarriedOut;
    pbr::require(services.files->newFileObject(folderFile.put()), folderFile, "newFileObject");
    if (services.fileDialogs->locateFolder(TMCString("please locate import directory"), folderFile.get()) !=
        mcerr::kNoErr)
      return mcerr::kNotCarriedOut;

    folderFile->fullPath(dialogData.folderPath);
    folderFile->fileName(dialogData.folderName);

    fileList.clear();
    nameList.clear();
    fileList.append(TMCCountedPtr<IHostFileObject>());
    // A listing the host cut short would offer some of the files as if they
    // were all: the command is not carried out.
    const MCErr listed = listFilesOfKind(folderFile.get(), filekinds::kImage, fileList);
    if (listed != mcerr::kNoErr) {
      fileList.clear();
      return listed;
    }
    collectFileNames(fileList, nameList);
    return mcerr::kNoErr;
  });
}

MCErr PBRImportDirectory::handleDialogEvent(int32 eventCode, IMCUnknown* element) noexcept {
  return mcsdk::guarded([&] {
    if (!element) return mcerr::kNoErr;
    TMCCountedPtr<IHostDialogElement> dialogElement = queryInterface<IHostDialogElement>(element);
    // The host's kit raises this; the answer says it instead.
    if (!dialogElement) return mcerr::kMissingInterface;
    if (eventCode == kDialogOpened && dialogElement->elementId() == roleelements::kTop) {
      // A dialog the host could not fill offers other files than the folder
      // holds: perform then makes nothing.
      preselectionFailed = true;
      preselectTextureRoles(dialogElement.get(), fileList, nameList, keywords);
      preselectionFailed = false;
    }
    return mcerr::kNoErr;
  });
}

bool PBRImportDirectory::perform() noexcept {
  return mcsdk::guardedOr(false, [&] {
    if (preselectionFailed) return false;
    const TMCString& folder = dialogData.folderPath;  // ends in a separator
    loadTextureNode(folder + dialogData.albedoFile, false, false, 1.0f, colorNode);
    makeValueNode(kDefaultReflectivity, reflectivityNode);
    loadTextureNode(folder + dialogData.glossFile, dialogData.isRoughness != 0, false, 1.0f, glossinessNode);
    loadTextureNode(folder + dialogData.normalFile, false, true, -1.0f, normalNode);
    loadTextureNode(folder + dialogData.occlusionFile, false, false, -1.0f, occlusionNode);
    loadTextureNode(folder + dialogData.metalFile, false, false, -1.0f, metalnessNode);
    if (!targetScene) pbr::hostRefused("scene");
    buildShaderTree(1.0f, targetScene.get(), TMCString(dialogData.folderName), true);
    return static_cast<bool>(masterShader);
  });
}
