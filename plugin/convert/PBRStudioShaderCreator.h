// The shader-node builder extended for the materials of scene files: loads
// the file, extracts every material with its channels, maps each material's
// channels onto the channel slots, turns them into nodes and builds one
// master shader per material.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include <picojson.h>

#include "builder/PRBShaderCreator.h"
#include "scenefile/AssetPath.h"
#include "scenefile/MaterialCatalog.h"

class PBRStudioShaderCreator : public PRBShaderCreator, public MaterialCatalog {
 public:
  PBRStudioShaderCreator();
  ~PBRStudioShaderCreator() override;

  // Base reset, then every channel slot back to its reset value.
  void reset() override;
  // Turns the channel slots into nodes in the node slots.
  virtual void buildChannelNodes();

  // 0 when every material got its master shader; kNotCarriedOut when the
  // file cannot be opened or read whole, was damaged, or the conversion
  // ended early (a material's values, no master shader made, a host call the
  // material needs refused); kOutOfMemory when memory ran out. A material
  // that ends the conversion gets no master shader; those before it keep
  // theirs. Never throws.
  MCErr importSceneFile(const TMCString& path);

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
  // The host's operator node `op` ("smul" product, "smin" difference) of
  // the two operands, first operand first, into `slot` (which may hold
  // either operand). A product with an empty operand is the other operand,
  // a difference with an empty second operand its first.
  void makeOperatorNode(uint32 op, IHostShaderNode* first, IHostShaderNode* second, NodeSlot& slot);
  void makeRefractionIndexNode(real32 index);
  void makeRefractionNode(IHostShaderNode* weight, uint8 useAlpha, IHostShaderNode* color);

  // Channel values as nodes: an image path (resolved against the content
  // folders), a number, a colour array; slot := slot x factor; slot := 1 - slot.
  void textureOf(const picojson::value& path, real32 fallback, NodeSlot& slot, bool normalMap = false);
  void valueOf(double number, NodeSlot& slot);
  void colorOf(const picojson::value& color, NodeSlot& slot);
  void multiplyInto(NodeSlot& slot, IHostShaderNode* factor);
  void oneMinus(NodeSlot& slot);

  // The steps of buildChannelNodes, in order.
  void buildBaseColor();
  void buildReflectivity();
  void buildGlossiness();
  void buildSecondLobe();
  void buildNormal();
  void buildMetalness();
  void buildSubsurface();
  void buildOpacity();
  void buildRefraction();
  void buildRefractionIndex();
  void buildEmission();
  void buildTopCoat();

  // The material treated last; finishing puts its master shader in the
  // scene of the current context object. False when no master shader could
  // be made.
  bool finishMaterial(const picojson::value& material);

  // Fills domainIds from targetDomains (empty without one).
  void readDomainNames();

  ChannelSlots channels;
  TMCCountedPtr<IHostShadingDomains> targetDomains;
  // The ID of the first domain of each name, for the import under way.
  std::unordered_map<std::string, int32> domainIds;
  TMCCountedPtr<IHostScene> targetScene;
  // What the import under way learnt of the content folders.
  AssetFolders assetFolders;
};

// The first three elements of a colour array as 32-bit floats; a missing or
// non-numeric element (or a value that is no array) counts as 0.
struct ColorComponents {
  real32 r = 0, g = 0, b = 0;
};
ColorComponents colorComponents(const picojson::value& color);
// The colour level of an array: 0.1 c0 + 0.6 c1 + 0.3 c2 in 32-bit floats.
double colorLevel(const picojson::value& color);
