#include "PBRStudioShaderCreator.h"

#include <exception>

#include "scenefile/SceneDocument.h"
#include "shell/HostServices.h"

namespace {
const char kUberKind[] = "studio/material/uber_iray";
const char kHairKind[] = "BrindlecapHairShader";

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
  real32 level = c.g * 0.6f + c.r * 0.1f;
  level = level + c.b * 0.3f;
  return level;
}

std::string PBRStudioShaderCreator::materialKeyOf(const picojson::value& material) {
  return normaliseMaterialKey(materialId(material).to_str());
}

picojson::value PBRStudioShaderCreator::lookupChannel(const picojson::value& material, const std::string& key,
                                                      LookupMode mode) const {
  return lookupChannelOf(materialKeyOf(material), key, mode);
}

picojson::value PBRStudioShaderCreator::lookupChannelOf(const std::string& materialKey, const std::string& key,
                                                        LookupMode mode) const {
  if (!materialTable.is<picojson::object>()) return picojson::value();
  const picojson::object& table = materialTable.get<picojson::object>();
  const auto entry = table.find(materialKey);
  if (entry == table.end() || !entry->second.is<picojson::object>()) return picojson::value();
  const picojson::object& channelsOfMaterial = entry->second.get<picojson::object>();
  const auto found = channelsOfMaterial.find(normaliseChannelKey(key));
  if (found == channelsOfMaterial.end() || !found->second.is<picojson::object>()) return picojson::value();
  const picojson::object& channel = found->second.get<picojson::object>();
  if (mode != LookupMode::valueOnly) {
    const auto image = channel.find("image");
    if (image != channel.end() && image->second.to_str() != "null") return image->second;
  }
  if (mode != LookupMode::imageOnly) {
    const auto value = channel.find("value");
    if (value != channel.end()) return value->second;
  }
  return picojson::value();
}

// The material's master shader goes into the scene of the current context
// object, named after the material, and onto the target's domain of that
// name when there is a target.
void PBRStudioShaderCreator::finishMaterial(const picojson::value& material) {
  IHostSceneUtilities* utilities = hostServices().scene.get();
  if (!utilities) return;
  TMCCountedPtr<IHostContext> context;
  utilities->activeContext(context.put());
  if (!context) return;
  context->scene(targetScene.put());
  if (!targetScene) return;

  real32 normalStrength = 1.0f;
  if (channels.normalStrength.is<double>() && channels.normalStrength.get<double>() > 0)
    normalStrength = static_cast<real32>(channels.normalStrength.get<double>());

  const std::string id = materialId(material).to_str();
  TMCString name(id);
  name += " PBR";
  buildShaderTree(normalStrength, targetScene.get(), name, false);

  // No master shader made: the domain keeps the shader it had.
  if (targetDomains && masterShader) {
    const int32 count = targetDomains->domainCount();
    for (int32 i = 0; i < count; ++i) {
      int32 domainId = 0;
      TMCString domainName;
      targetDomains->domainAt(i, domainId, domainName);
      if (domainName.view() == id) {
        targetDomains->setDomainShader(domainId, masterShader.get());
        break;
      }
    }
  }
}

MCErr PBRStudioShaderCreator::importSceneFile(const TMCString& path) {
  try {
    picojson::value scene;
    picojson::value library;
    bool damaged = false;
    {
      SceneDocument document;
      if (loadSceneDocument(path, document) != mcerr::kNoErr) return mcerr::kNotCarriedOut;
      materialTable = picojson::value(picojson::object());
      materialList.clear();
      // Nothing to read: an empty text, a top-level array, an error before
      // the first member.
      if (!document.root.is<picojson::object>()) return mcerr::kNotCarriedOut;
      damaged = document.damaged;
      // The rest of the document (geometry and the like) goes with it here.
      scene = takeMember(document.root, "scene");
      library = takeMember(document.root, "material_library");
    }
    try {
      extractMaterials(scene, library);
    } catch (const std::exception&) {
      materialTable = picojson::value(picojson::object());
      materialList.clear();
      return mcerr::kNotCarriedOut;
    }
    scene = picojson::value();
    library = picojson::value();

    const std::vector<picojson::value> materials = materialList;
    for (const picojson::value& material : materials) {
      reset();
      const std::string kind = lookupChannel(material, "shader", LookupMode::valueOnly).to_str();
      if (kind == kUberKind || kind == kHairKind) applyUberMapping(material, kind);
      else applyLegacyMapping(material);
      buildChannelNodes();
      finishMaterial(material);
    }
    return damaged ? mcerr::kNotCarriedOut : mcerr::kNoErr;
  } catch (...) {
    // A type error of the JSON library inside a mapping, or the host out of
    // memory: the materials finished so far stay in the scene.
    return mcerr::kNotCarriedOut;
  }
}
