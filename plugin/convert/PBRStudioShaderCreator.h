// The shader-node builder extended for the materials of scene files: loads
// the file, extracts every material with its channels, maps each material's
// channels onto the channel slots, turns them into nodes and builds one
// master shader per material.
#pragma once

#include <string>
#include <vector>

#include <picojson.h>

#include "builder/PRBShaderCreator.h"

class PBRStudioShaderCreator : public PRBShaderCreator {
 public:
  enum class LookupMode { imageOrValue, imageOnly, valueOnly };

  PBRStudioShaderCreator();
  ~PBRStudioShaderCreator() override;

  // Base reset, then every channel slot back to its reset value.
  void reset() override;
  // Turns the channel slots into nodes in the node slots.
  virtual void buildChannelNodes();

  // 0 when every material was treated; kNotCarriedOut when the file cannot
  // be opened, was damaged, or the conversion ended early. Never throws.
  MCErr importSceneFile(const TMCString& path);

  // A copy of the channel's image path or value, or null.
  picojson::value lookupChannel(const picojson::value& material, const std::string& key, LookupMode mode) const;
  // The same for the material filed under `materialKey` (materialKeyOf).
  picojson::value lookupChannelOf(const std::string& materialKey, const std::string& key, LookupMode mode) const;
  // The key under which the extraction filed the channels of a material
  // of the list: its "id" text, normalised.
  static std::string materialKeyOf(const picojson::value& material);

  // Material extraction: fills materialList and materialTable. Throws
  // std::runtime_error on a member of the wrong shape.
  void extractMaterials(const picojson::value& scene, const picojson::value& library);
  void recordChannelValue(const std::string& materialKey, const std::string& name, const std::string& property,
                          const picojson::value& value);
  void recordChannelObject(const std::string& materialKeyText, const picojson::value& channel);
  static std::string normaliseChannelKey(const std::string& name);
  static std::string normalisePropertyName(const std::string& name);
  // "#" removed, then "%3A" replaced by ":".
  static std::string normaliseMaterialKey(const std::string& keyText);

  const picojson::value& table() const { return materialTable; }
  const std::vector<picojson::value>& materials() const { return materialList; }

  // The channel slots of the current material.
  struct ChannelSlots {
    picojson::value diffuseMap, diffuseColor, bumpActive, bumpMap, bumpStrength, normalStrength, normalMap,
        glossiness, glossinessIsRoughness, reflectivityWeightMap, reflectivityWeight, glossinessSquared,
        reflectivityMap, reflectivity, specularColor, specularColorMap, lobe2Roughness, lobeRatio, specularActive,
        subsurfaceAmount, subsurfaceAmountMap, subsurfaceColor, transmittedColor, subsurfaceActive,
        subsurfaceColorMap, topCoatWeight, topCoatWeightMap, topCoatGlossiness, topCoatIsRoughness, lightingModel,
        opacity, opacityMap, refractionOpacity, metallicActive, metallicWeight, metallicWeightMap, emission,
        refractionWeight, refractionColor, refractionIndex;
  };
  const ChannelSlots& channelSlots() const { return channels; }

 protected:
  // The two channel mappings.
  void applyUberMapping(const picojson::value& material, const std::string& kind);
  void applyLegacyMapping(const picojson::value& material);

  // Node primitives of the scene-file path.
  void makeColorNode(real32 red, real32 green, real32 blue, NodeSlot& slot);
  void multiplyNodes(IHostShaderNode* first, IHostShaderNode* second, NodeSlot& slot);
  void subtractNodes(IHostShaderNode* first, IHostShaderNode* second, NodeSlot& slot);
  void makeRefractionIndexNode(real32 index);
  void makeRefractionNode(IHostShaderNode* weight, uint8 useAlpha, IHostShaderNode* color);

  // The material treated last; finishing puts its master shader in the
  // scene of the current context object.
  void finishMaterial(const picojson::value& material);

  picojson::value materialTable;
  std::vector<picojson::value> materialList;
  ChannelSlots channels;
  TMCCountedPtr<IHostShadingDomains> targetDomains;
  TMCCountedPtr<IHostScene> targetScene;
};

// The first three elements of a colour array as 32-bit floats; a missing or
// non-numeric element (or a value that is no array) counts as 0.
struct ColorComponents {
  real32 r = 0, g = 0, b = 0;
};
ColorComponents colorComponents(const picojson::value& color);
// The colour level of an array: 0.1 c0 + 0.6 c1 + 0.3 c2 in 32-bit floats.
double colorLevel(const picojson::value& color);
