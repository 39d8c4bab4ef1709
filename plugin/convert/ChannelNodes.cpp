// The studio creator's node building: the channel slots of one material
// become host nodes in the builder's node slots, one step per channel, and
// the node primitives of the scene-file path (colour nodes, products and
// differences, refraction).

#include <picojson.h>

#include "PBRContract.h"
#include "common/ColorLevel.h"
#include "common/HostCalls.h"
#include "common/HostServices.h"
#include "convert/ChannelKinds.h"
#include "convert/PBRStudioShaderCreator.h"
#include "scenefile/AssetPath.h"

using namespace channel;

namespace {

constexpr real32 kNoFallback = -1.0f;
constexpr real32 kDiffuseFallback = 1.0f;
constexpr real32 kHalfFallback = 0.5f;
constexpr real32 kDefaultGlossiness = 0.0f;

constexpr uint32 kMultiply = fourCC("smul");
constexpr uint32 kSubtract = fourCC("smin");

}  // namespace

// ---------------------------------------------------------------- primitives

void PBRStudioShaderCreator::makeColorNode(real32 red, real32 green, real32 blue, NodeSlot& slot) {
  slot.reset();
  IHostSceneUtilities* scene = pbr::requireService(hostServices().scene, "scene utilities");
  pbr::require(scene->newColorNode(red, green, blue, slot.put()), slot, "newColorNode");
}

void PBRStudioShaderCreator::makeOperatorNode(uint32 op, IHostShaderNode* first, IHostShaderNode* second,
                                              NodeSlot& slot) {
  // An empty operand is an image that could not be loaded: a product is the
  // other operand alone (or nothing), a difference that takes nothing away
  // is its first operand.
  if (!second || (!first && op == kMultiply)) {
    slot = NodeSlot(second ? second : first);
    return;
  }
  // Either operand may be the slot's own node: hold both while the slot is
  // emptied and refilled.
  const NodeSlot keepFirst(first);
  const NodeSlot keepSecond(second);
  slot.reset();
  IHostSceneUtilities* scene = pbr::requireService(hostServices().scene, "scene utilities");
  pbr::require(scene->newOperatorNode(op, first, second, slot.put()), slot, "newOperatorNode");
}

void PBRStudioShaderCreator::makeRefractionIndexNode(real32 index) {
  refractionIndexNode.reset();
  const ComponentParameter params[] = {{fourCC("IORV"), &index}};
  makeShaderComponent(fourCC("IORS"), params, 1, refractionIndexNode);
}

void PBRStudioShaderCreator::makeRefractionNode(IHostShaderNode* weight, uint8 useAlpha, IHostShaderNode* color) {
  const NodeSlot keepWeight(weight);
  const NodeSlot keepColor(color);
  refractionNode.reset();
  const ComponentParameter params[] = {
      {pbrcontract::params::kInput0, &weight},
      {pbrcontract::params::kInput1, &color},
      {fourCC("useA"), &useAlpha},
  };
  makeShaderComponent(fourCC("tran"), params, 3, refractionNode);
}

// ---------------------------------------------------------------- channel values as nodes

void PBRStudioShaderCreator::textureOf(const picojson::value& path, real32 fallback, NodeSlot& slot, bool normalMap) {
  loadTextureNode(resolveAssetPath(path.to_str(), &assetFolders), false, normalMap, fallback, slot);
}

void PBRStudioShaderCreator::valueOf(double number, NodeSlot& slot) { makeValueNode(static_cast<real32>(number), slot); }

void PBRStudioShaderCreator::colorOf(const picojson::value& color, NodeSlot& slot) {
  const ColorComponents c = colorComponents(color);
  makeColorNode(c.r, c.g, c.b, slot);
}

void PBRStudioShaderCreator::multiplyInto(NodeSlot& slot, IHostShaderNode* factor) {
  makeOperatorNode(kMultiply, slot.get(), factor, slot);
}

void PBRStudioShaderCreator::oneMinus(NodeSlot& slot) {
  NodeSlot one;
  valueOf(1.0, one);
  makeOperatorNode(kSubtract, one.get(), slot.get(), slot);
}

// ---------------------------------------------------------------- channel nodes

void PBRStudioShaderCreator::buildChannelNodes() {
  buildBaseColor();
  buildReflectivity();
  buildGlossiness();
  buildSecondLobe();
  buildNormal();
  buildMetalness();
  buildSubsurface();
  buildOpacity();
  buildRefraction();
  buildRefractionIndex();
  buildEmission();
  buildTopCoat();
}

// The diffuse texture, tinted by the diffuse colour.
void PBRStudioShaderCreator::buildBaseColor() {
  const ChannelSlots& ch = channels;
  if (isArray(ch.diffuseColor)) colorOf(ch.diffuseColor, colorNode);
  if (isString(ch.diffuseMap)) {
    const NodeSlot tint = colorNode;
    textureOf(ch.diffuseMap, kDiffuseFallback, colorNode);
    if (tint) multiplyInto(colorNode, tint.get());
  }
}

// A positive reflectivity, weighted, tinted by the specular colour and
// multiplied by its textures; else the default.
void PBRStudioShaderCreator::buildReflectivity() {
  const ChannelSlots& ch = channels;
  if (!(isNumber(ch.reflectivity) && numberOf(ch.reflectivity) > 0)) {
    makeValueNode(kDefaultReflectivity, reflectivityNode);
    return;
  }
  valueOf(numberOf(ch.reflectivity), reflectivityNode);
  NodeSlot weight;
  if (isPresent(ch.reflectivityWeightMap)) {
    textureOf(ch.reflectivityWeightMap, kHalfFallback, weight);
    multiplyInto(reflectivityNode, weight.get());
  }
  if (isNumber(ch.reflectivityWeight) && numberOf(ch.reflectivityWeight) != 1) {
    valueOf(numberOf(ch.reflectivityWeight), weight);
    multiplyInto(reflectivityNode, weight.get());
  }
  if (isArray(ch.specularColor)) {
    const ColorComponents c = colorComponents(ch.specularColor);
    if (pbr::colorLevel(c.r, c.g, c.b) > 0) {
      NodeSlot tint;
      makeColorNode(c.r, c.g, c.b, tint);
      if (!reflectivityNode)
        reflectivityNode = tint;
      else if (!(c.r == 1.0f && c.g == 1.0f && c.b == 1.0f))
        multiplyInto(reflectivityNode, tint.get());
    }
  }
  for (const picojson::value* map : {&ch.reflectivityMap, &ch.specularColorMap}) {
    if (!isPresent(*map)) continue;
    if (reflectivityNode) {
      NodeSlot tex;
      textureOf(*map, kNoFallback, tex);
      multiplyInto(reflectivityNode, tex.get());
    } else {
      textureOf(*map, kNoFallback, reflectivityNode);
    }
  }
}

// Squared unless told it already is, inverted from roughness.
void PBRStudioShaderCreator::buildGlossiness() {
  const ChannelSlots& ch = channels;
  if (!isPresent(ch.glossiness)) {
    makeValueNode(kDefaultGlossiness, glossinessNode);
    return;
  }
  if (isNumber(ch.glossiness))
    valueOf(numberOf(ch.glossiness), glossinessNode);
  else if (isString(ch.glossiness))
    textureOf(ch.glossiness, kHalfFallback, glossinessNode);
  if (glossinessNode && isBooleanFalse(ch.glossinessSquared)) {
    NodeSlot twin;
    pbr::require(glossinessNode->duplicate(twin.put(), 0), twin, "duplicate");
    makeOperatorNode(kMultiply, twin.get(), glossinessNode.get(), glossinessNode);
  }
  if (glossinessNode && isOn(ch.glossinessIsRoughness)) oneMinus(glossinessNode);
}

// Numbers only, squared and inverted like the first lobe's.
void PBRStudioShaderCreator::buildSecondLobe() {
  const ChannelSlots& ch = channels;
  if (isNumber(ch.lobe2Roughness)) valueOf(numberOf(ch.lobe2Roughness), lobe2GlossinessNode);
  if (isNumber(ch.lobeRatio)) valueOf(numberOf(ch.lobeRatio), lobeRatioNode);
  if (lobe2GlossinessNode && isBooleanFalse(ch.glossinessSquared))
    multiplyInto(lobe2GlossinessNode, lobe2GlossinessNode.get());
  if (lobe2GlossinessNode && isOn(ch.glossinessIsRoughness)) oneMinus(lobe2GlossinessNode);
}

// The normal map, else a bump texture scaled by a strength below 1.
void PBRStudioShaderCreator::buildNormal() {
  const ChannelSlots& ch = channels;
  if (isGiven(ch.normalMap)) {
    textureOf(ch.normalMap, kNoFallback, normalNode, true);
    return;
  }
  if (!(isNumber(ch.bumpStrength) && numberOf(ch.bumpStrength) > 0)) return;
  if (isString(ch.bumpMap)) textureOf(ch.bumpMap, kNoFallback, normalNode);
  if (numberOf(ch.bumpStrength) < 1) {
    NodeSlot strength;
    valueOf(numberOf(ch.bumpStrength), strength);
    multiplyInto(normalNode, strength.get());
  }
}

// A texture without a numeric weight is the metalness on its own, as for a
// weight of 1; a texture that could not be loaded leaves the weight's value.
void PBRStudioShaderCreator::buildMetalness() {
  const ChannelSlots& ch = channels;
  if (!isOn(ch.metallicActive)) return;
  const bool numericWeight = isNumber(ch.metallicWeight);
  if (numericWeight) valueOf(numberOf(ch.metallicWeight), metalnessNode);
  if (!isGiven(ch.metallicWeightMap)) return;
  NodeSlot tex;
  textureOf(ch.metallicWeightMap, kNoFallback, tex);
  if (!numericWeight || numberOf(ch.metallicWeight) == 1) {
    if (tex || !numericWeight) metalnessNode = tex;
  } else {
    multiplyInto(metalnessNode, tex.get());
  }
}

// Amount and its texture; colour, its texture and the transmitted tint.
void PBRStudioShaderCreator::buildSubsurface() {
  const ChannelSlots& ch = channels;
  if (!isOn(ch.subsurfaceActive)) return;
  if (isNumber(ch.subsurfaceAmount)) {
    valueOf(numberOf(ch.subsurfaceAmount), subsurfaceAmountNode);
    if (isGiven(ch.subsurfaceAmountMap)) {
      NodeSlot tex;
      textureOf(ch.subsurfaceAmountMap, kNoFallback, tex);
      multiplyInto(subsurfaceAmountNode, tex.get());
    }
  }
  if (isArray(ch.subsurfaceColor)) colorOf(ch.subsurfaceColor, subsurfaceColorNode);
  if (isPresent(ch.subsurfaceColorMap)) {
    NodeSlot tex;
    textureOf(ch.subsurfaceColorMap, kNoFallback, tex);
    if (isPresent(ch.subsurfaceColor))
      multiplyInto(subsurfaceColorNode, tex.get());
    else
      subsurfaceColorNode = tex;
  }
  if (isPresent(ch.transmittedColor)) {
    NodeSlot tint;
    if (isString(ch.transmittedColor))
      textureOf(ch.transmittedColor, kNoFallback, tint);
    else if (isArray(ch.transmittedColor))
      colorOf(ch.transmittedColor, tint);
    if (tint) multiplyInto(subsurfaceColorNode, tint.get());
  }
}

// The opacity texture times a partial opacity, or the partial opacity.
void PBRStudioShaderCreator::buildOpacity() {
  const ChannelSlots& ch = channels;
  const bool partialOpacity = isNumber(ch.opacity) && numberOf(ch.opacity) < 1;
  if (isPresent(ch.opacity) && isGiven(ch.opacityMap)) {
    textureOf(ch.opacityMap, kNoFallback, opacityNode);
    if (partialOpacity) {
      NodeSlot level;
      valueOf(numberOf(ch.opacity), level);
      multiplyInto(opacityNode, level.get());
    }
  } else if (partialOpacity) {
    valueOf(numberOf(ch.opacity), opacityNode);
  }
}

// The refraction weight is taken out of the base colour and metalness, and
// the opacity goes into the weight.
void PBRStudioShaderCreator::buildRefraction() {
  const ChannelSlots& ch = channels;
  if (!isGiven(ch.refractionWeight) || (isNumber(ch.refractionWeight) && numberOf(ch.refractionWeight) <= 0)) return;
  if (isGiven(ch.refractionOpacity)) {
    if (isString(ch.refractionOpacity))
      textureOf(ch.refractionOpacity, kNoFallback, opacityNode);
    else if (isNumber(ch.refractionOpacity))
      valueOf(numberOf(ch.refractionOpacity), opacityNode);
  } else if (opacityNode) {
    oneMinus(opacityNode);
  } else {
    valueOf(1.0, opacityNode);
  }

  NodeSlot weight;
  if (isString(ch.refractionWeight))
    textureOf(ch.refractionWeight, kNoFallback, weight);
  else if (isNumber(ch.refractionWeight))
    valueOf(numberOf(ch.refractionWeight), weight);
  multiplyInto(weight, opacityNode.get());

  NodeSlot tint;
  if (isString(ch.refractionColor))
    textureOf(ch.refractionColor, kNoFallback, tint);
  else if (isArray(ch.refractionColor))
    colorOf(ch.refractionColor, tint);

  makeRefractionNode(weight.get(), tint ? 0 : 1, tint.get());

  if (colorNode) makeOperatorNode(kSubtract, colorNode.get(), weight.get(), colorNode);
  if (metalnessNode) makeOperatorNode(kSubtract, metalnessNode.get(), weight.get(), metalnessNode);
  opacityNode.reset();
}

void PBRStudioShaderCreator::buildRefractionIndex() {
  const ChannelSlots& ch = channels;
  if (isNumber(ch.refractionIndex)) makeRefractionIndexNode(static_cast<real32>(numberOf(ch.refractionIndex)));
}

// A texture, a colour or a level.
void PBRStudioShaderCreator::buildEmission() {
  const ChannelSlots& ch = channels;
  if (!isGiven(ch.emission)) return;
  if (isString(ch.emission))
    textureOf(ch.emission, kNoFallback, emissionNode);
  else if (isArray(ch.emission))
    colorOf(ch.emission, emissionNode);
  else if (isNumber(ch.emission))
    valueOf(numberOf(ch.emission), emissionNode);
}

// A weight that is 0 as a 32-bit float makes no top coat.
void PBRStudioShaderCreator::buildTopCoat() {
  const ChannelSlots& ch = channels;
  if (!(isNumber(ch.topCoatWeight) && static_cast<real32>(numberOf(ch.topCoatWeight)) > 0)) return;
  valueOf(numberOf(ch.topCoatWeight), topCoatWeightNode);
  if (isString(ch.topCoatWeightMap)) {
    NodeSlot tex;
    textureOf(ch.topCoatWeightMap, kNoFallback, tex);
    makeOperatorNode(kMultiply, tex.get(), topCoatWeightNode.get(), topCoatWeightNode);
  }
  if (isNumber(ch.topCoatGlossiness)) {
    const real32 g = static_cast<real32>(numberOf(ch.topCoatGlossiness));
    makeValueNode(isOn(ch.topCoatIsRoughness) ? 1.0f - g : g, topCoatGlossinessNode);
  } else if (isString(ch.topCoatGlossiness)) {
    textureOf(ch.topCoatGlossiness, kNoFallback, topCoatGlossinessNode);
    if (isOn(ch.topCoatIsRoughness)) oneMinus(topCoatGlossinessNode);
  }
}
