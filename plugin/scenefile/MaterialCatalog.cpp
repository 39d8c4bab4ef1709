// Material extraction: one walk over the scene document that lists the
// materials and files their channels under normalised keys; and the lookup
// of one channel.
#include "scenefile/MaterialCatalog.h"

#include <stdexcept>

#include "common/AsciiCase.h"
#include "common/MaterialKinds.h"
#include "scenefile/TextOps.h"
#include "SceneFileRules.h"

namespace {

namespace rules = scenerules;
using rules::kAnimationPrefix;
using rules::kChannelListPath;

// A member of a shape the walk relies on has another kind: the whole
// extraction fails.
[[noreturn]] void malformed(const char* what) { throw std::runtime_error(std::string("malformed scene: ") + what); }

// Returns a reference into v, so it lasts only as long as v does.
const picojson::object& requireObject(const picojson::value& v, const char* what) {
  if (!v.is<picojson::object>()) malformed(what);
  return v.get<picojson::object>();
}
const picojson::array& requireArray(const picojson::value& v, const char* what) {
  if (!v.is<picojson::array>()) malformed(what);
  return v.get<picojson::array>();
}

// The member `name`, or null when there is none.
const picojson::value* member(const picojson::object& o, const std::string& name) {
  const auto it = o.find(name);
  return it == o.end() ? nullptr : &it->second;
}

// One lasting null, so that materialId can return a reference even when there is no id to refer
// to.
const picojson::value& nullValue() {
  static const picojson::value none;
  return none;
}

using rules::materialKey;

// Without the stop character find gives npos, and substr then returns the whole text.
std::string upTo(const std::string& text, char stop) { return text.substr(0, text.find(stop)); }

// A material without an id answers null, whose text is "null"; materialKeyOf then looks under that
// key, where entry() files nothing.
const picojson::value& materialId(const picojson::value& material) {
  if (!material.is<picojson::object>()) return nullValue();
  const picojson::value* id = member(material.get<picojson::object>(), rules::kId);
  return id ? *id : nullValue();
}

}  // namespace

// "#Skin%3A1" becomes "Skin:1". Filing and lookup both go through here, so a change applies to
// both sides at once.
std::string MaterialCatalog::normaliseMaterialKey(const std::string& keyText) {
  std::string key = keyText;
  replaceAll(key, "#", "");
  replaceAll(key, "%3A", ":");
  return key;
}

namespace {
// Lower case comes first, so the replacements made here and in normalisePropertyName need only the
// lower-case spelling.
std::string withoutSeparators(const std::string& name) {
  std::string s = pbr::lowerCopy(name);
  replaceAll(s, " ", "");
  replaceAll(s, "_", "");
  replaceAll(s, "%20", "");
  return s;
}
}  // namespace

std::string MaterialCatalog::normaliseChannelKey(const std::string& name) {
  return rules::channelKey(name);
}

// "Current_Value" becomes "currentvalue" and then "value"; "image_file" becomes "imagefile" and
// then "image". The separators have to go first, or neither word would be found.
std::string MaterialCatalog::normalisePropertyName(const std::string& name) {
  std::string prop = withoutSeparators(name);
  replaceAll(prop, "currentvalue", "value");
  replaceAll(prop, "imagefile", "image");
  return prop;
}

// The reference stays good while other names are added, since an unordered_map does not move its
// elements; clearMaterials ends it. Const lookups also write to this cache, so they are not plain
// reads when threads share a catalog.
const std::string& MaterialCatalog::channelKeyOf(const std::string& name) const {
  auto it = fChannelKeys.find(name);
  if (it == fChannelKeys.end()) it = fChannelKeys.emplace(name, normaliseChannelKey(name)).first;
  return it->second;
}

// Expects a material key that is already normalised and files under it as it stands; the channel
// name and the property are normalised here.
void MaterialCatalog::recordChannelValue(const std::string& materialKey, const std::string& name,
                                                const std::string& property, const picojson::value& value) {
  const std::string& key = channelKeyOf(name);
  // These two spellings are their own normal form, so the common case skips the string work.
  const bool plain = property == "value" || property == "image";
  const std::string normalised = plain ? std::string() : normalisePropertyName(property);
  const std::string& prop = plain ? property : normalised;
  // Leaving before filedChannels means that an unused property does not create an empty material
  // or channel in the table.
  if (prop != "value" && prop != "image") return;
  FiledChannel& channel = channelIn(*filedChannels(*fFiling, materialKey), key);
  if (prop == "value") {
    channel.value = value;
    channel.hasValue = true;
  } else {
    channel.image = value;
    channel.hasImage = true;
  }
}

// The remembered pointer survives the insertion of other materials because a std::map does not
// move its nodes. The table is compared as well as the key, since the same material can be filed
// in several parts.
MaterialCatalog::FiledChannels* MaterialCatalog::filedChannels(FiledTable& table, const std::string& materialKey) {
  if (fRememberLast && fLastTable == &table && fLastChannels && fLastKey == materialKey) return fLastChannels;
  FiledChannels& channels = table[materialKey];
  fLastTable = &table;
  fLastKey = materialKey;
  fLastChannels = &channels;
  return &channels;
}

// Takes the raw key text and normalises it itself, unlike recordChannelValue. The remembered pair
// depends on the text alone, so it stays right across parts and imports.
void MaterialCatalog::recordChannelObject(const std::string& materialKeyText, const picojson::value& channel) {
  // An entry's channels come one after the other with the same key text.
  if (!fHasKeyText || materialKeyText != fKeyText) {
    fKeyText = materialKeyText;
    fNormalisedKey = normaliseMaterialKey(materialKeyText);
    fHasKeyText = true;
  }
  const std::string& key = fNormalisedKey;
  const picojson::object& c = requireObject(channel, "channel");
  const picojson::value* id = member(c, rules::kChannelId);
  // A channel without an id is filed under the name "null" rather than failing the part.
  const std::string name = id ? id->to_str() : std::string("null");
  static const std::string kValue = "value", kImage = "image";
  if (const picojson::value* current = member(c, rules::kCurrentValue))
    recordChannelValue(key, name, kValue, *current);
  // The second spelling counts only when the first is absent. An image whose text is "null" is not
  // filed, so an image filed earlier for this channel stays.
  const picojson::value* image = member(c, rules::kImage);
  if (!image) image = member(c, rules::kImageFile);
  if (image && image->to_str() != "null") recordChannelValue(key, name, kImage, *image);
}

namespace {

// The extraction's walk; the creator records what it finds.
class MaterialWalk {
 public:
  explicit MaterialWalk(MaterialCatalog& creator, std::vector<picojson::value>& list)
      : fCreator(creator), fList(list) {}

  // Entries that are no objects, are no materials or have no key are passed over without failing
  // the part. The failures come from deeper down, where a channel or an extra element has the
  // wrong kind.
  void entry(const picojson::value& value) {
    if (!value.is<picojson::object>()) return;
    const picojson::object& e = value.get<picojson::object>();
    if (!rules::isMaterialEntry(e)) return;
    const picojson::value& key = materialKey(e);
    const std::string keyText = key.to_str();
    if (keyText == "null") return;
    picojson::object listed;
    // The list keeps the key as the file gave it; materialKeyOf normalises it when the channels
    // are looked up.
    listed.emplace(rules::kId, key);
    fList.emplace_back(std::move(listed));
    const std::string normalised = MaterialCatalog::normaliseMaterialKey(keyText);

    // std::map keeps the members in ascending byte order of their names.
    for (const auto& [name, v] : e) {
      // Because of that order, a channel in a member whose name sorts after kExtra replaces what
      // the extra elements filed for the same property, and one that sorts before it is replaced
      // by them.
      if (name == rules::kExtra && v.is<picojson::array>())
        for (const picojson::value& extra : v.get<picojson::array>()) extraElement(extra, normalised, keyText);
      if (v.is<picojson::object>())
        if (const picojson::value* channel = member(v.get<picojson::object>(), rules::kChannel))
          fCreator.recordChannelObject(keyText, *channel);
    }
  }

  // Files an animated channel's starting value. Behind the prefix, "Skin:?diffuse/value" splits
  // into material "Skin", channel "diffuse" and property "value".
  void animation(const picojson::value& value) {
    const picojson::object& a = requireObject(value, "animation entry");
    const picojson::value* url = member(a, rules::kUrl);
    const picojson::value* keys = member(a, rules::kKeys);
    if (!url || !keys) return;
    const std::string path = textAfter(url->to_str(), kAnimationPrefix, sizeof kAnimationPrefix - 1);
    const std::string materialName = upTo(path, ':');
    // The 2 skips the colon and the one character after it.
    std::string rest = textAfter(path, ":", 2);
    if (rest.find(kChannelListPath) != std::string::npos)
      rest = textAfter(rest, kChannelListPath, sizeof kChannelListPath - 1);
    const std::string channelName = upTo(rest, '/');
    const std::string property = textAfter(rest, "/", 1);

    const picojson::array& keyList = requireArray(*keys, "animation keys");
    // No keys, or an empty first key, means there is nothing to file; keys that are no array fail
    // the part.
    if (keyList.empty()) return;
    const picojson::array& firstKey = requireArray(keyList.front(), "animation key");
    if (firstKey.empty()) return;
    // Only the first key counts, and its last element is the value: [[0, 0.5], [1, 0.8]] files
    // 0.5.
    fCreator.recordChannelValue(materialName, channelName, property, firstKey.back());
  }

 private:
  // Gets the key in both forms because recordChannelValue wants it normalised and
  // recordChannelObject wants the raw text. A member missing along the nested settings ends that
  // search quietly, while one of the wrong kind throws.
  void extraElement(const picojson::value& value, const std::string& normalised, const std::string& keyText) {
    const picojson::object& extra = requireObject(value, "extra element");
    // Filed first so that the user's name below, when there is one, overwrites it.
    if (const picojson::value* type = member(extra, rules::kType))
      if (type->to_str() == materialkinds::kUber) fCreator.recordChannelValue(normalised, "shader", "value", *type);
    // A user's shader name replaces the type string.
    if (const picojson::value* settings = member(extra, rules::kBrickSettings))
      if (const picojson::value* setup = member(requireObject(*settings, "brick_settings"), rules::kBrickSetup))
        if (const picojson::value* setupValue = member(requireObject(*setup, "BrickSetup"), rules::kBrickSetupValue))
          if (const picojson::value* userName =
                  member(requireObject(*setupValue, "BrickSetup value"), rules::kBrickUserName))
            fCreator.recordChannelValue(normalised, "shader", "value", *userName);
    if (const picojson::value* channels = member(extra, rules::kChannels))
      for (const picojson::value& element : requireArray(*channels, "channels")) {
        // An element without a channel member is skipped, but one that is no object fails the
        // part.
        if (const picojson::value* channel = member(requireObject(element, "channels element"), rules::kChannel))
          fCreator.recordChannelObject(keyText, *channel);
      }
  }

  MaterialCatalog& fCreator;
  std::vector<picojson::value>& fList;
};

}  // namespace

// Uses the same steps as the entry-by-entry reading, so both ways give the same result. Members of
// the wrong kind are passed over here because finishParts judges them. The list and the table are
// added to, not emptied; clearMaterials does that.
void MaterialCatalog::extractMaterials(const picojson::value& scene, const picojson::value& library) {
  for (const Part part : {Part::library, Part::sceneMaterials, Part::animations}) restartPart(part);
  if (library.is<picojson::array>())
    for (const picojson::value& entry : library.get<picojson::array>()) addPartEntry(Part::library, entry);
  if (scene.is<picojson::object>()) {
    const picojson::object& s = scene.get<picojson::object>();
    const std::pair<const char*, Part> arrays[] = {{rules::kSceneMaterials, Part::sceneMaterials},
                                                   {rules::kAnimations, Part::animations}};
    for (const auto& [name, part] : arrays)
      if (const picojson::value* entries = member(s, name); entries && entries->is<picojson::array>())
        for (const picojson::value& entry : entries->get<picojson::array>()) addPartEntry(part, entry);
  }
  finishParts(scene, library);
}

void MaterialCatalog::restartPart(Part part) {
  // The remembered channels may lie in the table that the next line destroys.
  forgetLastMaterial();
  // The failed flag goes too, so a bad entry in a member that is later replaced does not spoil the
  // import.
  fParts[static_cast<size_t>(part)] = PartRecord{};
}

void MaterialCatalog::addPartEntry(Part part, const picojson::value& entry) {
  PartRecord& record = fParts[static_cast<size_t>(part)];
  // Once one entry has failed, the part can only be dropped or make finishParts throw, so the rest
  // need not be read.
  if (record.failed) return;
  // The walk files into the part's table for as long as it reads the entry.
  struct Filing {
    FiledTable*& target;
    FiledTable* restored;
    ~Filing() { target = restored; }
  } filing{fFiling, fFiling};
  // Set after the guard has saved the old target; the guard puts it back even when an exception
  // other than the one caught below leaves this method.
  fFiling = &record.table;
  // An entry's channels are filed one after the other into one material.
  struct Remembering {
    MaterialCatalog& catalog;
    ~Remembering() { catalog.forgetLastMaterial(); }
  } remembering{*this};
  // The memory holds for this entry only; between entries the tables may be swapped, merged or
  // cleared.
  fRememberLast = true;
  MaterialWalk walk(*this, record.list);
  try {
    if (part == Part::animations) walk.animation(entry);
    else walk.entry(entry);
  } catch (const std::runtime_error&) {
    // The error is noted, not raised, because only finishParts knows whether the part counts. What
    // the entry filed before failing stays in the part but never reaches the result.
    record.failed = true;
  }
}

void MaterialCatalog::finishParts(const picojson::value& scene, const picojson::value& library) {
  forgetLastMaterial();
  // The indexes follow the order of Part. A library that is no array merely does not count,
  // whereas "materials" or "animations" of the wrong kind throws.
  bool counts[3] = {library.is<picojson::array>(), false, false};
  // A document without "scene" hands over null.
  if (!scene.is<picojson::null>()) {
    const picojson::object& s = requireObject(scene, "scene");
    if (const picojson::value* materials = member(s, rules::kSceneMaterials)) {
      requireArray(*materials, "materials");
      counts[1] = true;
    }
    if (const picojson::value* animations = member(s, rules::kAnimations)) {
      requireArray(*animations, "animations");
      counts[2] = true;
    }
  }
  // All the checks come before the first change to materialList and the table, so a malformed
  // document leaves both as they were.
  for (size_t i = 0; i < 3; ++i)
    if (counts[i] && fParts[i].failed) malformed("entry");

  // Later parts win where they file the same channel property.
  FiledTable& table = materialTable;
  for (size_t i = 0; i < 3; ++i) {
    PartRecord& part = fParts[i];
    if (counts[i]) {
      // Entries are not matched against each other: a material in both the library and the scene
      // is listed twice but has one entry in the table.
      for (picojson::value& listed : part.list) materialList.push_back(std::move(listed));
      if (table.empty()) {
        // With nothing to merge into, the part's table is taken over whole.
        table.swap(part.table);
      } else {
        for (auto& [materialKey, channels] : part.table) {
          FiledChannels& material = table[materialKey];
          for (FiledChannel& filed : channels) {
            // The merge goes property by property. If the library gave a channel the value 0.8 and
            // the image "a.jpg" and an animation gives the value 0.5, the result is 0.5 with
            // "a.jpg" kept.
            FiledChannel& channel = channelIn(material, filed.key);
            if (filed.hasValue) {
              channel.value = std::move(filed.value);
              channel.hasValue = true;
            }
            if (filed.hasImage) {
              channel.image = std::move(filed.image);
              channel.hasImage = true;
            }
          }
        }
      }
    }
    // Emptied whether it counted or not, so that a later import does not pick up its entries.
    part = PartRecord{};
  }
}

// Keeps each key once per material, which lets lookupChannelIn stop at the first match. Adding a
// channel can move the others, so a returned reference holds only until the next addition.
MaterialCatalog::FiledChannel& MaterialCatalog::channelIn(FiledChannels& channels, const std::string& key) {
  for (FiledChannel& channel : channels)
    if (channel.key == key) return channel;
  channels.emplace_back();
  channels.back().key = key;
  return channels.back();
}

picojson::value MaterialCatalog::table() const {
  picojson::object out;
  for (const auto& [materialKey, channels] : materialTable) {
    picojson::object material;
    for (const FiledChannel& channel : channels) {
      picojson::object properties;
      // The flags tell a filed null from nothing filed: the first gives a "value" member holding
      // null, the second gives no member.
      if (channel.hasValue) properties.emplace("value", channel.value);
      if (channel.hasImage) properties.emplace("image", channel.image);
      material.emplace(channel.key, picojson::value(std::move(properties)));
    }
    out.emplace(materialKey, picojson::value(std::move(material)));
  }
  return picojson::value(std::move(out));
}

// Leaves materialList alone. A table that is no object empties the catalog's table; materials and
// channels that are no objects are skipped.
void MaterialCatalog::fileTable(const picojson::value& table) {
  forgetLastMaterial();
  materialTable.clear();
  if (!table.is<picojson::object>()) return;
  for (const auto& [materialKey, material] : table.get<picojson::object>()) {
    if (!material.is<picojson::object>()) continue;
    FiledChannels& channels = materialTable[materialKey];
    for (const auto& [key, properties] : material.get<picojson::object>()) {
      if (!properties.is<picojson::object>()) continue;
      FiledChannel& channel = channelIn(channels, key);
      const picojson::object& p = properties.get<picojson::object>();
      if (const picojson::value* value = member(p, "value")) {
        channel.value = *value;
        channel.hasValue = true;
      }
      if (const picojson::value* image = member(p, "image")) {
        channel.image = *image;
        channel.hasImage = true;
      }
    }
  }
}

void MaterialCatalog::clearMaterials() {
  forgetLastMaterial();
  materialTable.clear();
  materialList.clear();
  // References handed out by channelKeyOf end here.
  fChannelKeys.clear();
  for (PartRecord& part : fParts) part = PartRecord{};
}

std::string MaterialCatalog::materialKeyOf(const picojson::value& material) {
  return normaliseMaterialKey(materialId(material).to_str());
}

picojson::value MaterialCatalog::lookupChannel(const picojson::value& material, const std::string& key,
                                               LookupMode mode) const {
  return lookupChannelOf(materialKeyOf(material), key, mode);
}

picojson::value MaterialCatalog::lookupChannelOf(const std::string& materialKey, const std::string& key,
                                                 LookupMode mode) const {
  return lookupChannelIn(channelsOf(materialKey), key, mode);
}

// Uses find and not operator[], so asking about an unknown material does not add it.
const MaterialCatalog::FiledChannels* MaterialCatalog::channelsOf(const std::string& materialKey) const {
  const auto it = materialTable.find(materialKey);
  return it == materialTable.end() ? nullptr : &it->second;
}

picojson::value MaterialCatalog::lookupChannelIn(const FiledChannels* channels, const std::string& key,
                                                 LookupMode mode) const {
  if (!channels) return picojson::value();
  // The caller may pass any spelling of the channel name; it is normalised by the same rule as at
  // filing.
  const std::string& wanted = channelKeyOf(key);
  for (const FiledChannel& channel : *channels) {
    if (channel.key != wanted) continue;
    // With the image "a.jpg" and the value 0.5, imageOrValue and imageOnly answer "a.jpg" and
    // valueOnly answers 0.5. An image whose text is "null" counts as none, so imageOrValue falls
    // through to the value.
    if (mode != LookupMode::valueOnly && channel.hasImage && channel.image.to_str() != "null") return channel.image;
    if (mode != LookupMode::imageOnly && channel.hasValue) return channel.value;
    return picojson::value();
  }
  return picojson::value();
}
