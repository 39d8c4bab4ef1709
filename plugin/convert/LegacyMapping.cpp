// Channel mapping of materials without layers: diffuse, normal or bump with
// switches, specular, roughness or glossiness, reflection as metalness, the
// numeric lighting model, subsurface, transparency, refraction, emission.

#include <picojson.h>

#include "convert/ChannelKinds.h"
#include "convert/PBRStudioShaderCreator.h"

using namespace channel;

namespace {

// A switch is on when it holds true, or when it is absent and its amount is
// a positive number; any other value turns it off.
bool switchedOn(const picojson::value& flag, const picojson::value& amount) {
  if (flag.is<bool>()) return flag.get<bool>();
  return flag.is<picojson::null>() && isPositive(amount);
}

// The subsurface colour of lighting model 2: (204, 38, 15) / 255.
picojson::value presetSubsurfaceColor() {
  picojson::array rgb{picojson::value(204.0 / 255.0), picojson::value(38.0 / 255.0), picojson::value(15.0 / 255.0)};
  return picojson::value(rgb);
}

}  // namespace

void PBRStudioShaderCreator::applyLegacyMapping(const picojson::value& material) {
  ChannelSlots& ch = channels;
  const Reader read(*this, material);

  readColorAndNormal(read, ch);

  // Bump, only without a normal map; a strength above 1 is a percentage. A
  // strength that is not a number raises the JSON type error here.
  if (isNullText(ch.normalMap)) {
    ch.bumpActive = read.either("bumpactive");
    ch.bumpStrength = read.value("bump");
    ch.normalStrength = read.value("bumpmax");
    if (switchedOn(ch.bumpActive, ch.bumpStrength)) {
      ch.bumpMap = read.image("bump");
      if (ch.bumpStrength.is<picojson::null>()) ch.bumpStrength = picojson::value(1.0);
      if (ch.bumpStrength.get<double>() > 1) ch.bumpStrength = picojson::value(ch.bumpStrength.get<double>() / 100);
    } else {
      ch.bumpStrength = picojson::value(0.0);
    }
  }

  // Specular.
  ch.specularActive = read.either("specularactive");
  ch.reflectivity = read.value("specularstrength");
  if (ch.specularActive.is<picojson::null>() && ch.reflectivity.is<picojson::array>())
    ch.reflectivity = picojson::value(colorLevel(ch.reflectivity));
  if (switchedOn(ch.specularActive, ch.reflectivity)) {
    ch.specularColor = read.value("specular");
    ch.reflectivityMap = read.image("specular");
    if (ch.reflectivity.is<picojson::null>()) ch.reflectivity = picojson::value(1.0);
  } else {
    ch.reflectivity = picojson::value(0.0);
  }

  // Roughness wins over glossiness and is kept as read.
  const picojson::value roughness = read.either("roughness");
  ch.glossinessIsRoughness = picojson::value(!roughness.is<picojson::null>());
  ch.glossiness = read.either("glossiness");
  if (!roughness.is<picojson::null>()) ch.glossiness = roughness;

  // Reflection becomes metalness.
  ch.metallicActive = read.value("reflectionactive");
  ch.metallicWeight = read.value("reflectionstrength");
  ch.metallicWeightMap = read.image("reflectionstrength");
  if (ch.metallicActive.is<picojson::null>() && isPositive(ch.metallicWeight)) ch.metallicActive = picojson::value(true);

  // Lighting model 2 is a fixed subsurface preset.
  ch.lightingModel = read.either("lightingmodel");
  if (ch.lightingModel.is<double>() && ch.lightingModel.get<double>() == 2) {
    ch.subsurfaceActive = picojson::value(true);
    ch.subsurfaceAmount = picojson::value(static_cast<double>(0.1f));
    ch.subsurfaceColor = presetSubsurfaceColor();
  } else {
    ch.subsurfaceActive = read.either("subsurfaceactive");
    ch.subsurfaceAmount = read.value("subsurfacestrength");
    ch.subsurfaceAmountMap = read.image("subsurfacestrength");
    if (switchedOn(ch.subsurfaceActive, ch.subsurfaceAmount)) {
      ch.subsurfaceColor = read.value("subsurfacecolor");
      ch.subsurfaceColorMap = read.image("subsurfacecolor");
      if (ch.subsurfaceAmount.is<picojson::null>()) ch.subsurfaceAmount = picojson::value(1.0);
      ch.subsurfaceActive = picojson::value(true);
    } else {
      ch.subsurfaceActive = picojson::value(false);
    }
  }

  // Any numeric lighting model halves glossiness and reflectivity and sets
  // the bump strength to full.
  if (ch.lightingModel.is<double>()) {
    if (ch.glossiness.is<double>()) ch.glossiness = picojson::value(ch.glossiness.get<double>() * 0.5);
    if (ch.reflectivity.is<double>()) ch.reflectivity = picojson::value(ch.reflectivity.get<double>() * 0.5);
    ch.bumpStrength = picojson::value(1.0);
  }

  ch.opacity = read.value("transparency");
  ch.opacityMap = read.image("transparency");
  ch.refractionOpacity = read.either("opacity");
  readRefraction(read, ch);
  ch.emission = read.either("emission");
}
