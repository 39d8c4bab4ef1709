// Channel mapping of layered materials ("studio/material/uber_iray" and the
// hair shader): base colour, normal or bump, top coat, cut-out opacity, the
// glossy layer in one of its three forms, refraction and subsurface.

#include <picojson.h>

#include "common/MaterialKinds.h"
#include "convert/ChannelKinds.h"
#include "convert/PBRStudioShaderCreator.h"

using namespace channel;

// Needs slots fresh from reset, as importSceneFile provides: a slot that no branch here writes
// keeps its reset value, such as a false glossinessIsRoughness in the specular form. Later reads
// may replace earlier ones, so the order of the blocks matters.
void PBRStudioShaderCreator::applyUberMapping(const picojson::value& material, const std::string& kind) {
  ChannelSlots& ch = channels;
  const Reader read(*this, material);

  // Base colour, normal or bump (a bump strength of 50 is full strength).
  readColorAndNormal(read, ch);
  // The bump value is read only when no normal map was found. A strength of 25 becomes 0.5, and
  // the bump image is read only for a positive strength.
  if (isNullText(ch.normalMap)) {
    ch.bumpStrength = read.value("bump");
    if (isPositive(ch.bumpStrength)) {
      ch.bumpStrength = picojson::value(ch.bumpStrength.get<double>() / 50);
      ch.bumpMap = read.image("bump");
    }
  } else {
    ch.normalStrength = read.value("normal");
  }

  ch.topCoatWeight = read.value("topcoatweight");
  ch.topCoatWeightMap = read.image("topcoatweight");
  ch.opacity = read.value("opacity");
  ch.opacityMap = read.image("opacity");
  // Provisional: this weight decides whether there is a single glossy layer, and the two-lobe form
  // replaces it with its own.
  ch.reflectivityWeight = read.value("glossylayeredweight");
  ch.specularColor = read.value("glossycolor");
  ch.specularColorMap = read.image("glossycolor");
  ch.lobe2Roughness = read.either("specularlobe2roughness");

  // The glossy layer: two lobes, else one layer, else none.
  if (isPositive(ch.lobe2Roughness)) {
    // A positive second lobe roughness wins over the single layer, even when the glossy layer's
    // weight is positive too.
    ch.glossinessSquared = read.value("roughnesssquared");
    ch.reflectivityWeight = read.value("duallobespecularweight");
    ch.reflectivityWeightMap = read.image("duallobespecularweight");
    ch.reflectivity = read.value("duallobespecularreflectivity");
    ch.reflectivityMap = read.image("duallobespecularreflectivity");
    ch.glossiness = read.either("specularlobe1roughness");
    ch.glossinessIsRoughness = picojson::value(true);
    ch.lobe2Roughness = read.either("specularlobe2roughness");
    ch.lobeRatio = read.either("duallobespecularratio");
  } else if (isPositive(ch.reflectivityWeight)) {
    ch.reflectivityWeightMap = read.image("glossylayeredweight");
    // Hair gets a fixed 2, which is neither 1 nor 0, so it takes the roughness form below without
    // metalness, whatever the material says about base mixing.
    const picojson::value baseMixing = kind == materialkinds::kHair ? picojson::value(2.0) : read.value("basemixing");
    const bool topCoat = isPositive(ch.topCoatWeight);
    if (isNumberEqual(baseMixing, 1)) {
      // Specular colour and glossiness.
      ch.glossiness = read.either("glossiness");
      ch.glossinessSquared = read.value("glossinesssquared");
      ch.reflectivity = read.value("glossyspecular");
      // A colour is reduced to one number: [1, 0.5, 0] gives 0.1 + 0.3 + 0 = 0.4.
      if (ch.reflectivity.is<picojson::array>()) ch.reflectivity = picojson::value(colorLevel(ch.reflectivity));
      ch.reflectivityMap = read.image("glossyspecular");
      // An image without a value gets the value 1. This follows the colour step, so a converted
      // colour already counts as a value.
      if (isNullText(ch.reflectivity) && !isNullText(ch.reflectivityMap)) ch.reflectivity = picojson::value(1.0);
      if (topCoat) {
        ch.topCoatGlossiness = read.either("topcoatglossiness");
        ch.topCoatIsRoughness = picojson::value(false);
        // Glossy layer and top coat share the specular colour slots. With a top coat, its colour
        // and image replace the glossy ones read earlier, even if the material gives none.
        ch.specularColorMap = read.image("topcoatcolor");
        ch.specularColor = read.value("topcoatcolor");
      }
    } else {
      // Roughness, and with base mixing 0 metalness.
      ch.glossiness = read.either("glossyroughness");
      ch.glossinessSquared = read.value("roughnesssquared");
      ch.glossinessIsRoughness = picojson::value(true);
      ch.reflectivity = read.value("glossyreflectivity");
      ch.reflectivityMap = read.image("glossyreflectivity");
      if (isNumberEqual(baseMixing, 0)) {
        ch.metallicWeight = read.value("metallicweight");
        ch.metallicWeightMap = read.image("metallicweight");
        // Set only for a positive weight; otherwise the slot keeps what reset left in it.
        if (isPositive(ch.metallicWeight)) ch.metallicActive = picojson::value(true);
      }
      if (topCoat) {
        ch.topCoatGlossiness = read.either("topcoatroughness");
        ch.topCoatIsRoughness = picojson::value(true);
        ch.specularColorMap = read.image("topcoatcolor");
        ch.specularColor = read.value("topcoatcolor");
      }
    }
  }

  readRefraction(read, ch);

  // Subsurface; an amount of 10 is full strength.
  ch.subsurfaceAmount = read.value("sssamount");
  // Only a number is scaled, since get<double> throws on another type. An amount of 5 becomes 0.5.
  if (ch.subsurfaceAmount.is<double>()) ch.subsurfaceAmount = picojson::value(ch.subsurfaceAmount.get<double>() / 10);
  ch.subsurfaceAmountMap = read.image("sssamount");
  if (isPositive(ch.subsurfaceAmount)) {
    ch.subsurfaceColor = read.value("ssscolor");
    ch.transmittedColor = read.either("transmittedcolor");
    ch.subsurfaceColorMap = read.image("ssscolor");
    ch.subsurfaceActive = picojson::value(true);
  } else {
    // Written in both cases, so the flag is a definite false here, not a slot left unset.
    ch.subsurfaceActive = picojson::value(false);
  }
}
