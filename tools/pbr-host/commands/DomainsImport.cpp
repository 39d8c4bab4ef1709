// import-scene --domains: the data-component path. The scene gets one object
// with the named shading domains; a PBRDataComp is offered to it; the file
// is dropped on the drop part of the component's dialog, which hands the
// part's new value to the component.
#include "commands/Commands.h"
#include "core/ModuleBoundary.h"
#include "files/HostDrag.h"
#include "output/ImportOutput.h"
#include "scene/HostSceneObjects.h"
#include "ui/HostPartDialog.h"

namespace pbrhost {

namespace {
constexpr int32 kObjectId = 1;
}  // namespace

std::vector<std::string> splitDomainNames(const std::string& list) {
  std::vector<std::string> names;
  size_t start = 0;
  for (;;) {
    const size_t comma = list.find(',', start);
    names.push_back(list.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  for (const std::string& name : names)
    if (name.empty()) throw UsageError{"--domains: empty domain name in \"" + list + "\""};
  return names;
}

MCErr runDomainsImport(host::Session& session, const std::string& file, const std::vector<std::string>& domainNames,
                       host::Json& extra) {
  auto domains = host::makeHostObject<host::HostShadingDomains>(domainNames);
  auto object = host::makeHostObject<host::HostSceneObject>(kObjectId, domains);
  session.scene().objects.emplace_back(static_cast<IHostSceneObject*>(object.get()));
  {
    TMCCountedPtr<I3DExDataComponent> component =
        session.create<I3DExDataComponent>(host::classids::kDataComp);
    TMCCountedPtr<IMFExPart> part = session.create<IMFExPart>(host::classids::kDropPart);
    if (component && part) {
      // An object that has shading domains takes the component.
      if (host::intoModule("acceptOwner",
                           [&] { return component->acceptOwner(static_cast<IHostSceneObject*>(object.get()), 0, 0); }))
        object->dataComponents.emplace_back(component.get());
      auto dialog = host::makeHostObject<host::HostPartDialog>();
      // Closed however the drop ends.
      struct Closer {
        host::HostPartDialog& dialog;
        ~Closer() { dialog.close(); }
      } closer{*dialog};
      dialog->open(part.get(), component.query<IExDataExchanger>().get());
      host::dropFileOnPart(part.get(), file);
    }
  }
  extra.set("domains", domains->describe(session.scene()));
  return mcerr::kNoErr;
}

}  // namespace pbrhost
