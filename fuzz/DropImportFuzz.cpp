// A scene file dropped on the data component of an object, as the host runs
// it: an object with fuzzed shading-domain names takes the component, the
// component's drop part sits in its dialog, and files are dropped on it.
// The file and a content library live in memory.
//
// Input, read with FuzzedDataProvider. From the end: the number of domains
// (0 to 8), then the drop sequence: up to four steps, each one of: drop the
// scene file, drop it again, drop a file that is no scene file, or hand the
// dialog's value to the component again without a drop (a redo). From the
// start: each domain's name (any bytes), then the rest as the scene file.
// A crash, a sanitizer finding, an exception into the host or anything an
// input leaves behind is a failure; so is a domain that got a shader that is
// not one of the master shaders the drops made.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzHost.h"
#include "files/HostDrag.h"
#include "scene/HostSceneObjects.h"
#include "ui/HostPartDialog.h"

namespace {

constexpr const char* kScenePath = "/scenes/dropped.qmx";
constexpr const char* kOtherPath = "/scenes/notes.txt";
enum Step : uint8_t { kDrop, kDropAgain, kDropOther, kRedo };

void makeContentLibrary(host::MemoryFileStore& files, host::Session& session) {
  static const char* const kImages[] = {
      "/library/a/Runtime/Textures/a.png", "/library/a/Runtime/Textures/brick_albedo.png",
      "/library/a/Runtime/Textures/brick_normal.png", "/library/b/Runtime/Textures/b.png", "/images/direct.png"};
  for (const char* path : kImages)
    if (!files.addFile(path, "image")) std::abort();
  if (!files.addFile(kOtherPath, "{}")) std::abort();
  session.sceneUtilities().folders = {"/library/a/", "/library/b/Runtime/"};
}

// Every domain holds nothing or a master shader of the scene.
void checkDomains(const host::HostShadingDomains& domains, const host::HostScene& scene) {
  for (const host::HostShadingDomains::Domain& d : domains.domains) {
    if (!d.shader) continue;
    bool made = false;
    for (const auto& shader : scene.masterShaders) made = made || shader.get() == d.shader.get();
    if (!made) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  host::Session& session = fuzzhost::session();
  static const bool ready = [&session] {
    makeContentLibrary(fuzzhost::files(), session);
    return true;
  }();
  (void)ready;

  FuzzedDataProvider input(data, size);
  const size_t domainCount = input.ConsumeIntegralInRange<size_t>(0, 8);
  const size_t stepCount = input.ConsumeIntegralInRange<size_t>(1, 4);
  std::vector<Step> steps;
  for (size_t i = 0; i < stepCount; ++i) steps.push_back(static_cast<Step>(input.ConsumeIntegralInRange<int>(0, 3)));
  std::vector<std::string> names;
  for (size_t i = 0; i < domainCount; ++i) names.push_back(input.ConsumeRandomLengthString(64));
  if (!fuzzhost::files().addFile(kScenePath, input.ConsumeRemainingBytesAsString())) std::abort();

  fuzzhost::runChecked([&](host::Session& s) {
    auto domains = host::makeHostObject<host::HostShadingDomains>(names);
    auto object = host::makeHostObject<host::HostSceneObject>(1, domains);
    s.scene().objects.emplace_back(static_cast<IHostSceneObject*>(object.get()));
    TMCCountedPtr<I3DExDataComponent> component = s.create<I3DExDataComponent>(host::classids::kDataComp);
    TMCCountedPtr<IMFExPart> part = s.create<IMFExPart>(host::classids::kDropPart);
    if (!component || !part) std::abort();
    if (component->acceptOwner(static_cast<IHostSceneObject*>(object.get()), 0, 0))
      object->dataComponents.emplace_back(component.get());
    const TMCCountedPtr<IExDataExchanger> exchanger = component.query<IExDataExchanger>();
    auto dialog = host::makeHostObject<host::HostPartDialog>();
    dialog->open(part.get(), exchanger.get());
    for (Step step : steps) {
      switch (step) {
        case kDrop:
        case kDropAgain: host::dropFileOnPart(part.get(), kScenePath); break;
        case kDropOther: host::dropFileOnPart(part.get(), kOtherPath); break;
        case kRedo:
          if (exchanger) exchanger->dialogDataChanged(0, nullptr);
          break;
      }
      checkDomains(*domains, s.scene());
    }
    dialog->close();
  });
  return 0;
}
