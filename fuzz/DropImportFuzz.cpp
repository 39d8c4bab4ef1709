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
// Half of the inputs run again with the host refusing one of its calls (or
// every call from one on), chosen from the input's hash. A crash, a
// sanitizer finding, an exception into the host or anything an input leaves
// behind is a failure; so is a domain that got a shader that is not one of
// the master shaders the drops made, or, under a refusal, one other than
// the run without it put there.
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

// What each domain holds: "" for nothing (or an empty shader), else the
// master shader as printed. A domain that holds a shader that is not one of
// the scene's master shaders is a failure.
std::vector<std::string> domainShaders(const host::HostShadingDomains& domains, host::Session& s) {
  const host::Json made = s.masterShadersJson();
  std::vector<std::string> held;
  for (const host::HostShadingDomains::Domain& d : domains.domains) {
    held.emplace_back();
    if (!d.shader) continue;
    const auto& shaders = s.scene().masterShaders;
    size_t i = 0;
    while (i < shaders.size() && shaders[i].get() != d.shader.get()) ++i;
    if (i == shaders.size()) __builtin_trap();
    held.back() = made.elements()[i].compact();
  }
  return held;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzhost::useContentLibrary();
  static const bool other = fuzzhost::files().addFile(kOtherPath, "{}");
  if (!other) std::abort();

  FuzzedDataProvider input(data, size);
  const size_t domainCount = input.ConsumeIntegralInRange<size_t>(0, 8);
  const size_t stepCount = input.ConsumeIntegralInRange<size_t>(1, 4);
  std::vector<Step> steps;
  for (size_t i = 0; i < stepCount; ++i) steps.push_back(static_cast<Step>(input.ConsumeIntegralInRange<int>(0, 3)));
  std::vector<std::string> names;
  for (size_t i = 0; i < domainCount; ++i) names.push_back(input.ConsumeRandomLengthString(64));
  if (!fuzzhost::files().addFile(kScenePath, input.ConsumeRemainingBytesAsString())) std::abort();

  // The drops without faults, then (for half of the inputs) again with the
  // host refusing a call: the drop answers no status, so every domain must
  // then hold what the run without faults put on it, or be left alone.
  const auto drops = [&](host::Session& s, std::vector<std::string>& held) {
    auto domains = host::makeHostObject<host::HostShadingDomains>(names);
    auto object = host::makeHostObject<host::HostSceneObject>(1, domains);
    s.scene().objects.emplace_back(static_cast<IHostSceneObject*>(object.get()));
    {
      TMCCountedPtr<I3DExDataComponent> component = s.create<I3DExDataComponent>(host::classids::kDataComp);
      TMCCountedPtr<IMFExPart> part = s.create<IMFExPart>(host::classids::kDropPart);
      if (component && part) {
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
        }
        dialog->close();
      }
    }
    const host::OwnCalls own;
    held = domainShaders(*domains, s);
  };

  host::FaultPlan& plan = host::FaultPlan::instance();
  std::vector<std::string> normal;
  plan.count();
  fuzzhost::runChecked([&](host::Session& s) {
    drops(s, normal);
  });
  const uint64 calls = plan.calls();
  plan.disarm();
  const uint32_t hash = fuzzhost::inputHash(data, size);
  const std::optional<host::FaultRule> rule = fuzzhost::faultRuleFor(hash, calls);
  if (!rule) return 0;
  std::vector<std::string> faulted;
  fuzzhost::runChecked([&](host::Session& s) {
    plan.arm(*rule);
    drops(s, faulted);
    plan.disarm();
  });
  for (size_t i = 0; i < faulted.size(); ++i)
    if (!faulted[i].empty() && faulted[i] != normal[i]) fuzzhost::wrongSuccess(*rule, normal[i], faulted[i]);
  return 0;
}
