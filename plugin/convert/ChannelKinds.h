// The kinds of a channel slot's value as the mappings and the node building
// test them, and the three ways of reading a material's channel.
#pragma once

#include <string>

#include <picojson.h>

#include "convert/PBRStudioShaderCreator.h"

namespace channel {

inline bool isNumber(const picojson::value& v) { return v.is<double>(); }
inline bool isString(const picojson::value& v) { return v.is<std::string>(); }
inline bool isArray(const picojson::value& v) { return v.is<picojson::array>(); }
inline double numberOf(const picojson::value& v) { return v.get<double>(); }
// A positive number: a JSON number greater than 0.
inline bool isPositive(const picojson::value& v) { return v.is<double>() && v.get<double>() > 0; }
inline bool isNumberEqual(const picojson::value& v, double x) { return v.is<double>() && v.get<double>() == x; }
// A switch is on only when it holds the boolean true.
inline bool isOn(const picojson::value& v) { return v.is<bool>() && v.get<bool>(); }
inline bool isBooleanFalse(const picojson::value& v) { return v.is<bool>() && !v.get<bool>(); }
// Present: not null.
inline bool isPresent(const picojson::value& v) { return !v.is<picojson::null>(); }
// Given: the text form is not "null" (a null and the string "null" alike).
inline bool isGiven(const picojson::value& v) { return v.to_str() != "null"; }
inline bool isNullText(const picojson::value& v) { return !isGiven(v); }

// One material's channels: value of K, image of K, either of K.
class Reader {
 public:
  Reader(const PBRStudioShaderCreator& creator, const picojson::value& material)
      : fCreator(creator), fChannels(creator.channelsOf(PBRStudioShaderCreator::materialKeyOf(material))) {}
  picojson::value value(const char* key) const { return read(key, PBRStudioShaderCreator::LookupMode::valueOnly); }
  picojson::value image(const char* key) const { return read(key, PBRStudioShaderCreator::LookupMode::imageOnly); }
  picojson::value either(const char* key) const {
    return read(key, PBRStudioShaderCreator::LookupMode::imageOrValue);
  }

 private:
  picojson::value read(const char* key, PBRStudioShaderCreator::LookupMode mode) const {
    return fCreator.lookupChannelIn(fChannels, key, mode);
  }
  const PBRStudioShaderCreator& fCreator;
  // Found once: a mapping reads one material's channels in turn and files
  // none.
  const PBRStudioShaderCreator::FiledChannels* const fChannels;
};

// The steps both mappings share: base colour and normal map come first,
// refraction near the end.
inline void readColorAndNormal(const Reader& read, PBRStudioShaderCreator::ChannelSlots& ch) {
  ch.diffuseMap = read.image("diffuse");
  ch.diffuseColor = read.value("diffuse");
  ch.normalMap = read.image("normal");
}
inline void readRefraction(const Reader& read, PBRStudioShaderCreator::ChannelSlots& ch) {
  ch.refractionColor = read.either("refraction");
  ch.refractionWeight = read.either("refractionweight");
  ch.refractionIndex = read.either("refractionindex");
}

}  // namespace channel
