/*
 * Turns a path dropped in the component's dialog into an import for the object that owns the
 * component. The dialog's change notice starts the import, which checks the file, finds the owner
 * and stores its shading domains in targetDomains; importSceneFile then uses them to place shaders
 * by name. The identifier kept by acceptOwner serves the owner search when the host site reports
 * no owner.
 */
#include "drop/PBRDataComp.h"

#include "MCErrorTranslator.h"
#include "common/AsciiCase.h"
#include "common/HostCalls.h"
#include "common/HostServices.h"

bool PBRDataComp::acceptOwner(IMCUnknown* object, int32, int32) noexcept {
  return mcsdk::guardedOr(false, [&] {
    // The identifier is recorded even when the object has no shading domains and the answer is
    // false.
    if (TMCCountedPtr<IHostSceneObject> sceneObject = queryInterface<IHostSceneObject>(object))
      fData.ownerId = sceneObject->objectId();
    return static_cast<bool>(queryInterface<IHostShadingDomains>(object));
  });
}

MCErr PBRDataComp::dialogDataChanged(int32, void*) noexcept {
  // Whatever the import meets stays here: the dialog gets no status.
  if (!fData.droppedPath.empty() && !(fData.droppedPath == fData.comparePath))
    mcsdk::guardedVoid([&] { importDroppedFile(); });
  // Cleared whether or not the import worked, so a later notice does not repeat it and the same
  // file can be dropped again.
  fData.droppedPath.clear();
  return mcerr::kNoErr;
}

void PBRDataComp::importDroppedFile() {
  IHostFileService* files = hostServices().files.get();
  if (!files) return;
  TMCCountedPtr<IHostFileObject> file;
  files->newFileObject(file.put());
  if (!file) return;
  file->setPath(fData.droppedPath, 0);
  if (!file->exists()) return;
  TMCString extension;
  file->extension(extension);
  // Compared in lower case, so "QMX" passes too.
  if (pbr::lowerCopy(extension.view()) != "qmx") return;
  TMCCountedPtr<IMCUnknown> owner = findOwner();
  if (!owner) return;
  // A failed query leaves the list of an earlier import in place.
  void** slot = reinterpret_cast<void**>(targetDomains.address());
  if (owner->QueryInterface(IHostShadingDomains::kIID, slot) == mcerr::kNoErr && targetDomains)
    importSceneFile(TMCString(fData.droppedPath));
}

TMCCountedPtr<IMCUnknown> PBRDataComp::findOwner() {
  TMCCountedPtr<IMCUnknown> owner;
  if (TMCCountedPtr<IHostComponentSite> site = queryInterface<IHostComponentSite>(static_cast<TBasicUnknown*>(this))) {
    site->owner(owner.put());
    if (owner) return owner;
  }
  IHostSceneUtilities* utilities = hostServices().scene.get();
  if (!utilities) return owner;
  TMCCountedPtr<IHostContext> context;
  utilities->activeContext(context.put());
  if (!context) return owner;
  TMCCountedPtr<IHostScene> scene;
  context->scene(scene.put());
  if (!scene) return owner;
  for (int32 i = 0; i < scene->objectCount(); ++i) {
    // An object or component the host would not hand out could make a
    // later object the owner: the search ends without one (an exception,
    // which the drop keeps).
    TMCCountedPtr<IHostSceneObject> object;
    pbr::require(scene->objectAt(i, object.put()), object, "objectAt");
    // The identifier is tested before the components of the same object, and objects are taken in
    // scene order, so an earlier object holding this component wins over a later one with the
    // identifier.
    if (object->objectId() == fData.ownerId) return object.query<IMCUnknown>();
    for (int32 j = 0; j < object->dataComponentCount(); ++j) {
      TMCCountedPtr<IMCUnknown> component;
      pbr::require(object->dataComponentAt(j, component.put()), component, "dataComponentAt");
      TMCCountedPtr<PBRDataComp> self = queryModuleObject<PBRDataComp>(component.get());
      // Compares instances, because other objects may carry components of the same class.
      if (self.get() == this) return object.query<IMCUnknown>();
    }
  }
  return owner;
}
