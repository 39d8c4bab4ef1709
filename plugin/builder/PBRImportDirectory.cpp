#include "builder/PBRImportDirectory.h"

#include "common/HostServices.h"

PBRImportDirectory::PBRImportDirectory() = default;

PBRImportDirectory::~PBRImportDirectory() = default;

MCErr PBRImportDirectory::setContext(IMCUnknown* context) {
  const TMCCountedPtr<IHostContext> hostContext = queryInterface<IHostContext>(context);
  if (!hostContext) return mcerr::kNoErr;
  TMCCountedPtr<IHostScene> scene;
  hostContext->scene(scene.put());
  if (!(scene == targetScene)) targetScene = std::move(scene);
  return mcerr::kNoErr;
}

MCErr PBRImportDirectory::prepare() {
  const HostServices& services = hostServices();
  if (!services.files || !services.fileDialogs) return mcerr::kNotCarriedOut;
  services.files->newFileObject(folderFile.put());
  if (!folderFile) return mcerr::kNotCarriedOut;
  if (services.fileDialogs->locateFolder(TMCString("please locate import directory"), folderFile.get()) !=
      mcerr::kNoErr)
    return mcerr::kNotCarriedOut;

  folderFile->fullPath(dialogData.folderPath);
  folderFile->fileName(dialogData.folderName);

  fileList.clear();
  fileList.append(TMCCountedPtr<IHostFileObject>());
  listFilesOfKind(folderFile.get(), filekinds::kImage, fileList);
  nameList.clear();
  collectFileNames(fileList, nameList);
  return mcerr::kNoErr;
}

MCErr PBRImportDirectory::handleDialogEvent(int32 eventCode, IMCUnknown* element) {
  if (!element) return mcerr::kNoErr;
  TMCCountedPtr<IHostDialogElement> dialogElement = queryInterface<IHostDialogElement>(element);
  if (!dialogElement) throw TMCException(mcerr::kMissingInterface, "PBRImportDirectory", 163);
  if (eventCode == kDialogOpened && dialogElement->elementId() == roleelements::kTop)
    preselectTextureRoles(dialogElement.get(), fileList, nameList, keywords);
  return mcerr::kNoErr;
}

bool PBRImportDirectory::perform() {
  const TMCString& folder = dialogData.folderPath;  // ends in a separator
  loadTextureNode(folder + dialogData.albedoFile, false, false, 1.0f, colorNode);
  makeValueNode(kDefaultReflectivity, reflectivityNode);
  loadTextureNode(folder + dialogData.glossFile, dialogData.isRoughness != 0, false, 1.0f, glossinessNode);
  loadTextureNode(folder + dialogData.normalFile, false, true, -1.0f, normalNode);
  loadTextureNode(folder + dialogData.occlusionFile, false, false, -1.0f, occlusionNode);
  loadTextureNode(folder + dialogData.metalFile, false, false, -1.0f, metalnessNode);
  buildShaderTree(1.0f, targetScene.get(), TMCString(dialogData.folderName), true);
  return true;
}
