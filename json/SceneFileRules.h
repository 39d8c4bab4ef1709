// The rules of a scene file (.qmx) as the module reads it, written once for
// the module's material catalog and for the host's check of a file the
// import refused: where materials are, the key a material is filed under,
// which members of a material hold channels, what a channel and an
// animation key are, and the channel ids the module reads.
//
//   { "material_library": [ MATERIAL... ],
//     "scene": { "materials": [ MATERIAL... ], "animations": [ ANIMATION... ] } }
//
// MATERIAL is an object with "groups", "url" or "id" (anything else is not
// a material). Its channels are the "channel" object of any of its members,
// and of each element of "channels" in an element of its "extra" array; an
// "extra" element may also name the shader ("type", or "brick_settings".
// "BrickSetup"."value"."BrickUserName"). A channel object has an "id", a
// "current_value" and an "image" (or "image_file"). ANIMATION is an object
// whose "url" names a material's channel property and whose "keys" is an
// array of keys; the last element of the first key is the value.
#pragma once

#include <picojson.h>

#include <cstddef>
#include <string>

namespace scenerules {

// Where materials are.
inline constexpr const char kLibrary[] = "material_library";
inline constexpr const char kScene[] = "scene";
inline constexpr const char kSceneMaterials[] = "materials";
inline constexpr const char kAnimations[] = "animations";

// A material's key members, in the order they are tried.
inline constexpr const char kGroups[] = "groups";
inline constexpr const char kUrl[] = "url";
inline constexpr const char kId[] = "id";

// The members of a material that hold channels and the shader name.
inline constexpr const char kExtra[] = "extra";
inline constexpr const char kChannel[] = "channel";
inline constexpr const char kChannels[] = "channels";
inline constexpr const char kType[] = "type";
inline constexpr const char kBrickSettings[] = "brick_settings";
inline constexpr const char kBrickSetup[] = "BrickSetup";
inline constexpr const char kBrickSetupValue[] = "value";
inline constexpr const char kBrickUserName[] = "BrickUserName";

// A channel object's members.
inline constexpr const char kChannelId[] = "id";
inline constexpr const char kCurrentValue[] = "current_value";
inline constexpr const char kImage[] = "image";
inline constexpr const char kImageFile[] = "image_file";

// An animation's members, and the parts of its "url":
// PREFIX MATERIAL ":" [CHANNEL_LIST] CHANNEL "/" PROPERTY.
inline constexpr const char kKeys[] = "keys";
inline constexpr const char kAnimationPrefix[] = "name://@selection#materials/";
inline constexpr const char kChannelListPath[] = "extra/studio_material_channels/channels/";

// The member `name` of `value` when it is an object, or null.
inline const picojson::value* memberOf(const picojson::value& value, const char* name) {
  if (!value.is<picojson::object>()) return nullptr;
  const picojson::object& o = value.get<picojson::object>();
  const auto it = o.find(name);
  return it == o.end() ? nullptr : &it->second;
}

// Whether an entry of a material list is a material: an object with
// "groups", "url" or "id".
inline bool isMaterialEntry(const picojson::object& entry) {
  return entry.count(kGroups) || entry.count(kUrl) || entry.count(kId);
}

// The key a material is filed under: "groups" of exactly one element, else
// "url" unless it reads "null", else "id" (null without one). A key that
// reads "null" files nothing.
inline const picojson::value& materialKey(const picojson::object& entry) {
  static const picojson::value none;
  if (const auto groups = entry.find(kGroups); groups != entry.end())
    if (groups->second.is<picojson::array>() && groups->second.get<picojson::array>().size() == 1)
      return groups->second.get<picojson::array>().front();
  if (const auto url = entry.find(kUrl); url != entry.end())
    if (url->second.to_str() != "null") return url->second;
  const auto id = entry.find(kId);
  return id == entry.end() ? none : id->second;
}

// A channel id as it is filed: lower case, without spaces, "_" and "%20",
// with the synonyms of a few channels replaced ("Normal Map" is "normal",
// "IOR" is "refractionindex").
inline std::string channelKey(const std::string& id) {
  const auto replaceAll = [](std::string& s, const std::string& from, const std::string& to) {
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
      s.replace(at, from.size(), to);
  };
  std::string key;
  for (char c : id) key += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  replaceAll(key, " ", "");
  replaceAll(key, "_", "");
  replaceAll(key, "%20", "");
  struct Rename {
    const char* from;
    const char* to;
  };
  static const Rename kRenames[] = {
      {"bumpstrength", "bump"},       {"specularcolor", "specular"},
      {"emissioncolor", "emission"},  {"normalmap", "normal"},
      {"bumpmaximum", "bumpmax"},     {"cutoutopacity", "opacity"},
      {"refractionstrength", "refractionweight"}, {"refractioncolor", "refraction"},
  };
  for (const Rename& r : kRenames) replaceAll(key, r.from, r.to);
  return key == "ior" ? std::string("refractionindex") : key;
}

// The channel keys (as channelKey files them) that the material mappings
// read ("shader" holds the shader name of an "extra" element); a channel
// under any other key is filed and never used.
inline constexpr const char* kReadChannels[] = {
    "basemixing",
    "bump",
    "bumpactive",
    "bumpmax",
    "diffuse",
    "duallobespecularratio",
    "duallobespecularreflectivity",
    "duallobespecularweight",
    "emission",
    "glossiness",
    "glossinesssquared",
    "glossycolor",
    "glossylayeredweight",
    "glossyreflectivity",
    "glossyroughness",
    "glossyspecular",
    "lightingmodel",
    "metallicweight",
    "normal",
    "opacity",
    "reflectionactive",
    "reflectionstrength",
    "refraction",
    "refractionindex",
    "refractionweight",
    "roughness",
    "roughnesssquared",
    "shader",
    "specular",
    "specularactive",
    "specularstrength",
    "sssamount",
    "ssscolor",
    "subsurfaceactive",
    "subsurfacecolor",
    "subsurfacestrength",
    "topcoatcolor",
    "topcoatglossiness",
    "topcoatroughness",
    "topcoatweight",
    "transmittedcolor",
    "transparency",
};

inline bool isReadChannel(const std::string& key) {
  for (const char* read : kReadChannels)
    if (key == read) return true;
  return false;
}

}  // namespace scenerules
