#include "convert/PBRStudioShaderCreator.h"

#include <exception>
#include <new>

#include "common/ColorLevel.h"
#include "common/HostCalls.h"
#include "common/HostServices.h"
#include "common/MaterialKinds.h"
#include "scenefile/SceneDocument.h"

namespace {

// The member `name` of an object moved out of it, or null.
picojson::value takeMember(picojson::value& document, const char* name) {
  picojson::object& top = document.get<picojson::object>();
  const auto it = top.find(name);
  return it == top.end() ? picojson::value() : std::move(it->second);
}

const picojson::value& materialId(const picojson::value& material) {
  static const picojson::value none;
  if (!material.is<picojson::object>()) return none;
  const picojson::object& m = material.get<picojson::object>();
  const auto it = m.find("id");
  return it == m.end() ? none : it->second;
}
}  // namespace

PBRStudioShaderCreator::PBRStudioShaderCreator() = default;
PBRStudioShaderCreator::~PBRStudioShaderCreator() = default;

void PBRStudioShaderCreator::reset() {
  PRBShaderCreator::reset();
  channels = ChannelSlots{};
  channels.glossinessIsRoughness = picojson::value(false);
  channels.glossinessSquared = picojson::value(false);
}

ColorComponents colorComponents(const picojson::value& color) {
  real32 c[3] = {0.0f, 0.0f, 0.0f};
  if (color.is<picojson::array>()) {
    const picojson::array& a = color.get<picojson::array>();
    for (size_t i = 0; i < 3 && i < a.size(); ++i)
      if (a[i].is<double>()) c[i] = static_cast<real32>(a[i].get<double>());
  }
  return {c[0], c[1], c[2]};
}

double colorLevel(const picojson::value& color) {
  const ColorComponents c = colorComponents(color);
  return pbr::colorLevel(c.r, c.g, c.b);
}

// The material's master shader goes into the scene of the current context
// object, named after the material, and onto the target's domain of that
// name when there is a target.
bool PBRStudioShaderCreator::finishMaterial(const picojson::value& material) {
  IHostSceneUtilities* utilities = hostServices().scene.get();
  if (!utilities) return false;
  TMCCountedPtr<IHostContext> context;
  if (utilities->activeContext(context.put()) != mcerr::kNoErr || !context) return false;
  if (context->scene(targetScene.put()) != mcerr::kNoErr || !targetScene) return false;

  real32 normalStrength = 1.0f;
  if (channels.normalStrength.is<double>() && channels.normalStrength.get<double>() > 0)
    normalStrength = static_cast<real32>(channels.normalStrength.get<double>());

  const std::string id = materialId(material).to_str();
  TMCString name(id);
  name += " PBR";
  buildShaderTree(normalStrength, targetScene.get(), name, false);

  // No master shader made: the domain keeps the shader it had.
  if (!masterShader) return false;
  if (targetDomains) {
    const auto domain = domainIds.find(id);
    if (domain != domainIds.end())
      pbr::require(targetDomains->setDomainShader(domain->second, masterShader.get()), "setDomainShader");
  }
  return true;
}

// Each domain's name is asked once per import; of domains with equal names
// the first takes the master shader.
void PBRStudioShaderCreator::readDomainNames() {
  domainIds.clear();
  if (!targetDomains) return;
  const int32 count = targetDomains->domainCount();
  for (int32 i = 0; i < count; ++i) {
    int32 domainId = 0;
    TMCString domainName;
    pbr::require(targetDomains->domainAt(i, domainId, domainName), "domainAt");
    domainIds.emplace(std::string(domainName.view()), domainId);
  }
}

MCErr PBRStudioShaderCreator::importSceneFile(const TMCString& path) {
  assetFolders.forget();
  try {
    bool damaged = false;
    {
      // The entries reach the catalog as they are read; the document keeps
      // the rest of what the extraction looks at.
      SceneDocument document;
      if (loadSceneDocument(path, document, this) != mcerr::kNoErr) return mcerr::kNotCarriedOut;
      // Nothing to read: an empty text, a top-level array, an error before
      // the first member.
      if (!document.root.is<picojson::object>()) {
        clearMaterials();
        return mcerr::kNotCarriedOut;
      }
      damaged = document.damaged;
      try {
        finishParts(takeMember(document.root, "scene"), takeMember(document.root, "material_library"));
      } catch (const std::bad_alloc&) {
        throw;
      } catch (const std::exception&) {
        clearMaterials();
        return mcerr::kNotCarriedOut;
      }
    }

    const std::vector<picojson::value> materials = materialList;
    // Known before anything is made: a domain the host would not name could
    // leave the materials' shaders on other domains than it should.
    readDomainNames();
    for (const picojson::value& material : materials) {
      reset();
      const std::string kind = lookupChannel(material, "shader", LookupMode::valueOnly).to_str();
      if (kind == materialkinds::kUber || kind == materialkinds::kHair) applyUberMapping(material, kind);
      else applyLegacyMapping(material);
      buildChannelNodes();
      // No context, no scene or no lighting model: nothing can be made of
      // this material or any after it.
      if (!finishMaterial(material)) return mcerr::kNotCarriedOut;
    }
    return damaged ? mcerr::kNotCarriedOut : mcerr::kNoErr;
  } catch (const TMCException& e) {
    // A host call refused (kNotCarriedOut) or memory out: the materials
    // finished so far stay in the scene, the one at hand gets nothing.
    return e.code();
  } catch (const std::bad_alloc&) {
    return mcerr::kOutOfMemory;
  } catch (...) {
    // A type error of the JSON library inside a mapping.
    return mcerr::kNotCarriedOut;
  }
}
