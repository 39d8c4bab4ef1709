// The studio creator's node building: the channel slots of one material
// become host nodes in the builder's node slots, and the node primitives of
// the scene-file path (colour nodes, products, differences, refraction).

#include <picojson.h>

#include "convert/ChannelKinds.h"
#include "convert/PBRStudioShaderCreator.h"
#include "scenefile/SceneDocument.h"
#include "shell/HostServices.h"

using namespace channel;

namespace {

using NodeSlot = PRBShaderCreator::NodeSlot;

// Given to textures whose slot may stay empty; the product rules of multiplyNodes then decide what
// remains.
constexpr real32 kNoFallback = -1.0f;
constexpr real32 kDiffuseFallback = 1.0f;
constexpr real32 kHalfFallback = 0.5f;
constexpr real32 kDefaultReflectivity = 0.2f;
constexpr real32 kDefaultGlossiness = 0.0f;

}  // namespace

// ---------------------------------------------------------------- primitives

void PBRStudioShaderCreator::makeColorNode(real32 red, real32 green, real32 blue, NodeSlot& slot) {
  slot.reset();
  if (IHostSceneUtilities* scene = hostServices().scene.get()) scene->newColorNode(red, green, blue, slot.put());
}

// Callers chain optional factors through this without testing them first. With two operands but no
// scene utilities the slot ends empty, since it is reset before the service is asked for.
void PBRStudioShaderCreator::multiplyNodes(IHostShaderNode* first, IHostShaderNode* second, NodeSlot& slot) {
  // A product with an empty operand (an image that could not be loaded) is
  // the other operand alone, or nothing.
  if (!first || !second) {
    slot = NodeSlot(first ? first : second);
    return;
  }
  // Either operand may be the slot's own node: hold both while the slot is
  // emptied and refilled.
  const NodeSlot keepFirst(first);
  const NodeSlot keepSecond(second);
  slot.reset();
  if (IHostSceneUtilities* scene = hostServices().scene.get())
    scene->newOperatorNode(fourCC("smul"), first, second, slot.put());
}

// Only the second operand is checked here, so the caller must make sure of the first; the
// refraction step tests colorNode and metalnessNode before it calls.
void PBRStudioShaderCreator::subtractNodes(IHostShaderNode* first, IHostShaderNode* second, NodeSlot& slot) {
  // Nothing taken away: the minuend stands alone.
  if (!second) {
    slot = NodeSlot(first);
    return;
  }
  // The slot often holds one of the operands, as in oneMinus, so both are held before the reset.
  const NodeSlot keepFirst(first);
  const NodeSlot keepSecond(second);
  slot.reset();
  if (IHostSceneUtilities* scene = hostServices().scene.get())
    scene->newOperatorNode(fourCC("smin"), first, second, slot.put());
}

void PBRStudioShaderCreator::makeRefractionIndexNode(real32 index) {
  refractionIndexNode.reset();
  const ComponentParameter params[] = {{fourCC("IORV"), &index}};
  makeShaderComponent(fourCC("IORS"), params, 1, refractionIndexNode);
}

// The table carries the addresses of the arguments, so it is only good while this call runs. The
// operands are held first because refractionNode is emptied before the new component is made.
void PBRStudioShaderCreator::makeRefractionNode(IHostShaderNode* weight, uint8 useAlpha, IHostShaderNode* color) {
  const NodeSlot keepWeight(weight);
  const NodeSlot keepColor(color);
  refractionNode.reset();
  const ComponentParameter params[] = {
      {fourCC("Sh00"), &weight},
      {fourCC("Sh01"), &color},
      {fourCC("useA"), &useAlpha},
  };
  makeShaderComponent(fourCC("tran"), params, 3, refractionNode);
}

// ---------------------------------------------------------------- channel nodes

void PBRStudioShaderCreator::buildChannelNodes() {
  // The order of the steps matters: refraction reads and changes the colour, metalness and opacity
  // nodes, so it must come after all three. No slot is emptied at the start, so one whose channel
  // is absent and has no default keeps what it held before the call.
  const ChannelSlots& ch = channels;

  // Node helpers on channel values.
  auto texture = [this](const picojson::value& v, real32 fallback, NodeSlot& slot, bool normalMap = false) {
    // resolveAssetPath raises when the host refuses a call; nothing here catches it, so the build
    // stops there and the slots already filled stay filled.
    loadTextureNode(resolveAssetPath(v.to_str()), false, normalMap, fallback, slot);
  };
  auto value = [this](double x, NodeSlot& slot) { makeValueNode(static_cast<real32>(x), slot); };
  auto color = [this](const picojson::value& v, NodeSlot& slot) {
    const ColorComponents c = colorComponents(v);
    makeColorNode(c.r, c.g, c.b, slot);
  };
  // slot := slot x other / other x slot, and slot := one - slot.
  auto multiplyInto = [this](NodeSlot& slot, IHostShaderNode* other) { multiplyNodes(slot.get(), other, slot); };
  // An empty slot becomes the constant 1, because subtractNodes returns the minuend alone when
  // nothing is taken away. The two specular glossiness steps therefore test their slot before
  // inverting it.
  auto oneMinus = [this, &value](NodeSlot& slot) {
    NodeSlot one;
    value(1.0, one);
    subtractNodes(one.get(), slot.get(), slot);
  };

  // 1. Base colour.
  if (isArray(ch.diffuseColor)) color(ch.diffuseColor, colorNode);
  if (isString(ch.diffuseMap)) {
    // The colour must be copied out before the texture takes over colorNode. A colour of 0.8 grey
    // with a map ends as map x 0.8; without a colour the map stands alone.
    const NodeSlot tint = colorNode;
    texture(ch.diffuseMap, kDiffuseFallback, colorNode);
    if (tint) multiplyInto(colorNode, tint.get());
  }

  // 2. Reflectivity.
  if (isNumber(ch.reflectivity) && numberOf(ch.reflectivity) > 0) {
    // The factors are gathered by repeated products: a reflectivity of 0.5 with a weight of 0.4
    // gives 0.2, which the specular colour and the maps then scale further. A reflectivity that is
    // not a number above 0 takes the default in the else branch, and none of these inputs is read.
    value(numberOf(ch.reflectivity), reflectivityNode);
    NodeSlot weight;
    if (isPresent(ch.reflectivityWeightMap)) {
      texture(ch.reflectivityWeightMap, kHalfFallback, weight);
      multiplyInto(reflectivityNode, weight.get());
    }
    // A weight of 1 would not change the product, so no node is made for it.
    if (isNumber(ch.reflectivityWeight) && numberOf(ch.reflectivityWeight) != 1) {
      value(numberOf(ch.reflectivityWeight), weight);
      multiplyInto(reflectivityNode, weight.get());
    }
    if (isArray(ch.specularColor)) {
      const ColorComponents c = colorComponents(ch.specularColor);
      const real32 level = 0.6f * c.g + 0.1f * c.r + 0.3f * c.b;
      // A black specular colour gives level 0 and is passed over, so it does not wipe out the
      // reflectivity. White is skipped further down because it would multiply by 1.
      if (level > 0) {
        NodeSlot tint;
        makeColorNode(c.r, c.g, c.b, tint);
        if (!reflectivityNode)
          reflectivityNode = tint;
        else if (!(c.r == 1.0f && c.g == 1.0f && c.b == 1.0f))
          multiplyInto(reflectivityNode, tint.get());
      }
    }
    // Both maps apply when both are present: each multiplies what is there, and a map fills the
    // slot itself only when the slot is still empty.
    for (const picojson::value* map : {&ch.reflectivityMap, &ch.specularColorMap}) {
      if (!isPresent(*map)) continue;
      if (reflectivityNode) {
        NodeSlot tex;
        texture(*map, kNoFallback, tex);
        multiplyInto(reflectivityNode, tex.get());
      } else {
        texture(*map, kNoFallback, reflectivityNode);
      }
    }
  } else {
    value(kDefaultReflectivity, reflectivityNode);
  }

  // 3. Glossiness (squared unless told it already is, inverted from roughness).
  if (isPresent(ch.glossiness)) {
    if (isNumber(ch.glossiness))
      value(numberOf(ch.glossiness), glossinessNode);
    else if (isString(ch.glossiness))
      texture(ch.glossiness, kHalfFallback, glossinessNode);
    // Squaring comes before inverting, and the order changes the result: a roughness of 0.5 gives
    // 0.25 and then 0.75, while inverting first would give 0.5 and then 0.25.
    if (glossinessNode && isBooleanFalse(ch.glossinessSquared)) {
      NodeSlot twin;
      glossinessNode->duplicate(twin.put(), 0);
      multiplyNodes(twin.get(), glossinessNode.get(), glossinessNode);
    }
    if (glossinessNode && isOn(ch.glossinessIsRoughness)) oneMinus(glossinessNode);
  } else {
    value(kDefaultGlossiness, glossinessNode);
  }

  // 4. Second specular lobe (numbers only).
  if (isNumber(ch.lobe2Roughness)) value(numberOf(ch.lobe2Roughness), lobe2GlossinessNode);
  if (isNumber(ch.lobeRatio)) value(numberOf(ch.lobeRatio), lobeRatioNode);
  // Same order as for the first lobe, under the same two flags: a roughness of 0.4 becomes 0.16,
  // then 0.84.
  if (lobe2GlossinessNode && isBooleanFalse(ch.glossinessSquared))
    multiplyInto(lobe2GlossinessNode, lobe2GlossinessNode.get());
  if (lobe2GlossinessNode && isOn(ch.glossinessIsRoughness)) oneMinus(lobe2GlossinessNode);

  // 5. Normal map, else a scaled bump texture.
  if (isGiven(ch.normalMap)) {
    // A given normal map wins outright; the bump map and its strength are then not read.
    texture(ch.normalMap, kNoFallback, normalNode, true);
  } else if (isNumber(ch.bumpStrength) && numberOf(ch.bumpStrength) > 0) {
    if (isString(ch.bumpMap)) texture(ch.bumpMap, kNoFallback, normalNode);
    // Only strengths below 1 add a factor, so a strength of 2 builds the same nodes as 1.
    if (numberOf(ch.bumpStrength) < 1) {
      NodeSlot strength;
      value(numberOf(ch.bumpStrength), strength);
      multiplyInto(normalNode, strength.get());
    }
  }

  // 6. Metalness. A texture without a numeric weight is the metalness on its
  // own, as for a weight of 1; a texture that could not be loaded leaves the
  // weight's value.
  if (isOn(ch.metallicActive)) {
    const bool numericWeight = isNumber(ch.metallicWeight);
    if (numericWeight) value(numberOf(ch.metallicWeight), metalnessNode);
    if (isGiven(ch.metallicWeightMap)) {
      NodeSlot tex;
      texture(ch.metallicWeightMap, kNoFallback, tex);
      // A weight of 0.5 goes to the product below, while a weight of 1 lets the texture replace
      // the constant and saves a node.
      if (!numericWeight || numberOf(ch.metallicWeight) == 1) {
        if (tex || !numericWeight) metalnessNode = tex;
      } else {
        multiplyInto(metalnessNode, tex.get());
      }
    }
  }

  // 7. Subsurface.
  if (isOn(ch.subsurfaceActive)) {
    // The amount map only scales a numeric amount; without a number it is not read.
    if (isNumber(ch.subsurfaceAmount)) {
      value(numberOf(ch.subsurfaceAmount), subsurfaceAmountNode);
      if (isGiven(ch.subsurfaceAmountMap)) {
        NodeSlot tex;
        texture(ch.subsurfaceAmountMap, kNoFallback, tex);
        multiplyInto(subsurfaceAmountNode, tex.get());
      }
    }
    if (isArray(ch.subsurfaceColor)) color(ch.subsurfaceColor, subsurfaceColorNode);
    if (isPresent(ch.subsurfaceColorMap)) {
      NodeSlot tex;
      texture(ch.subsurfaceColorMap, kNoFallback, tex);
      if (isPresent(ch.subsurfaceColor))
        multiplyInto(subsurfaceColorNode, tex.get());
      else
        subsurfaceColorNode = tex;
    }
    if (isPresent(ch.transmittedColor)) {
      NodeSlot tint;
      if (isString(ch.transmittedColor))
        texture(ch.transmittedColor, kNoFallback, tint);
      else if (isArray(ch.transmittedColor))
        color(ch.transmittedColor, tint);
      // With neither a subsurface colour nor a map in the slot, the transmitted colour becomes the
      // subsurface colour through the empty-operand rule of multiplyNodes.
      if (tint) multiplyInto(subsurfaceColorNode, tint.get());
    }
  }

  // 8. Opacity.
  const bool partialOpacity = isNumber(ch.opacity) && numberOf(ch.opacity) < 1;
  if (isPresent(ch.opacity) && isGiven(ch.opacityMap)) {
    texture(ch.opacityMap, kNoFallback, opacityNode);
    if (partialOpacity) {
      NodeSlot level;
      value(numberOf(ch.opacity), level);
      multiplyInto(opacityNode, level.get());
    }
  } else if (partialOpacity) {
    value(numberOf(ch.opacity), opacityNode);
  }

  // 9. Refraction: its weight is taken out of the base colour and metalness,
  // and the opacity goes into the weight.
  if (isGiven(ch.refractionWeight) && !(isNumber(ch.refractionWeight) && numberOf(ch.refractionWeight) <= 0)) {
    // From here opacityNode serves as a factor of the refraction weight. A refraction opacity is
    // used as it is, an ordinary opacity is inverted so that 0.25 becomes 0.75, and an opaque
    // material gets the neutral factor 1.
    if (isGiven(ch.refractionOpacity)) {
      if (isString(ch.refractionOpacity))
        texture(ch.refractionOpacity, kNoFallback, opacityNode);
      else if (isNumber(ch.refractionOpacity))
        value(numberOf(ch.refractionOpacity), opacityNode);
    } else if (opacityNode) {
      oneMinus(opacityNode);
    } else {
      value(1.0, opacityNode);
    }

    NodeSlot weight;
    if (isString(ch.refractionWeight))
      texture(ch.refractionWeight, kNoFallback, weight);
    else if (isNumber(ch.refractionWeight))
      value(numberOf(ch.refractionWeight), weight);
    // A refraction weight of 0.8 with an ordinary opacity of 0.25 gives 0.8 x 0.75 = 0.6; a base
    // colour of 0.9 is then lowered to 0.3 below.
    multiplyInto(weight, opacityNode.get());

    NodeSlot tint;
    if (isString(ch.refractionColor))
      texture(ch.refractionColor, kNoFallback, tint);
    else if (isArray(ch.refractionColor))
      color(ch.refractionColor, tint);

    // useAlpha is 1 exactly when there is no tint node.
    makeRefractionNode(weight.get(), tint ? 0 : 1, tint.get());

    if (colorNode) subtractNodes(colorNode.get(), weight.get(), colorNode);
    if (metalnessNode) subtractNodes(metalnessNode.get(), weight.get(), metalnessNode);
    // The opacity is already part of the weight, so it must not remain as an opacity of its own.
    opacityNode.reset();
  }

  // 10. Index of refraction.
  if (isNumber(ch.refractionIndex)) makeRefractionIndexNode(static_cast<real32>(numberOf(ch.refractionIndex)));

  // 11. Emission.
  if (isGiven(ch.emission)) {
    if (isString(ch.emission))
      texture(ch.emission, kNoFallback, emissionNode);
    else if (isArray(ch.emission))
      color(ch.emission, emissionNode);
    else if (isNumber(ch.emission))
      value(numberOf(ch.emission), emissionNode);
  }

  // 12. Top coat; a weight that is 0 as a 32-bit float makes none.
  if (isNumber(ch.topCoatWeight) && static_cast<real32>(numberOf(ch.topCoatWeight)) > 0) {
    value(numberOf(ch.topCoatWeight), topCoatWeightNode);
    if (isString(ch.topCoatWeightMap)) {
      NodeSlot tex;
      texture(ch.topCoatWeightMap, kNoFallback, tex);
      // A texture that did not load leaves the numeric weight alone in the slot.
      multiplyNodes(tex.get(), topCoatWeightNode.get(), topCoatWeightNode);
    }
    if (isNumber(ch.topCoatGlossiness)) {
      const real32 g = static_cast<real32>(numberOf(ch.topCoatGlossiness));
      // A number is inverted by plain arithmetic, so a roughness of 0.3 gives one value node of
      // 0.7; only a texture needs a difference node. The top coat is not squared.
      makeValueNode(isOn(ch.topCoatIsRoughness) ? 1.0f - g : g, topCoatGlossinessNode);
    } else if (isString(ch.topCoatGlossiness)) {
      texture(ch.topCoatGlossiness, kNoFallback, topCoatGlossinessNode);
      if (isOn(ch.topCoatIsRoughness)) oneMinus(topCoatGlossinessNode);
    }
  }
}
