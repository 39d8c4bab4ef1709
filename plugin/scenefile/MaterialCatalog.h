// What a scene file says about its materials: the list of materials in the
// order met and, for each, its channels filed under normalised keys. Filled
// by one walk over the document's "material_library" and "scene" (or entry
// by entry while the file is read), read back one channel at a time.
#pragma once

#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include <picojson.h>

class MaterialCatalog {
 public:
  // What a channel lookup answers: the image path before the value, the
  // image only, or the value only.
  enum class LookupMode { imageOrValue, imageOnly, valueOnly };

  MaterialCatalog() = default;
  MaterialCatalog(const MaterialCatalog&) = delete;
  MaterialCatalog& operator=(const MaterialCatalog&) = delete;
  virtual ~MaterialCatalog() = default;

  // What is filed of one channel: its value and its image, each as the file
  // gave it last, when it gave one.
  struct FiledChannel {
    std::string key;  // normalised
    picojson::value value;
    picojson::value image;
    bool hasValue = false;
    bool hasImage = false;
  };
  // One material's channels, in the order first filed.
  using FiledChannels = std::vector<FiledChannel>;

  // Fills materialList and the table from the library, then the scene's
  // materials and animations. Throws std::runtime_error on a member of the
  // wrong shape.
  void extractMaterials(const picojson::value& scene, const picojson::value& library);

  // The same, entry by entry while the text is read. The arrays of entries
  // come in any order and may be named more than once, so each is filed
  // apart: its entries as they are met (a later member of the same name
  // starts it again once its value begins, as it replaces the earlier one),
  // then the parts are put together in the order above by finishParts.
  enum class Part { library, sceneMaterials, animations };
  // The value of "material_library", "materials" or "animations" (or, for
  // the last two, of "scene") begins: what the part holds goes.
  void restartPart(Part part);
  // An element of that member's array, whatever its kind; one of the wrong
  // shape fails the part.
  void addPartEntry(Part part, const picojson::value& entry);
  // `scene` and `library` are the document's members with their arrays of
  // entries left empty: their kinds decide which parts count. Appends the
  // list and fills the table as extractMaterials would. Throws
  // std::runtime_error, as extractMaterials, when a part that counts failed
  // or a member has the wrong shape.
  void finishParts(const picojson::value& scene, const picojson::value& library);
  void recordChannelValue(const std::string& materialKey, const std::string& name, const std::string& property,
                          const picojson::value& value);
  void recordChannelObject(const std::string& materialKeyText, const picojson::value& channel);
  // Empties the list, the table and the parts.
  void clearMaterials();

  // A copy of the channel's image path or value, or null.
  picojson::value lookupChannel(const picojson::value& material, const std::string& key, LookupMode mode) const;
  // The same for the material filed under `materialKey` (materialKeyOf).
  picojson::value lookupChannelOf(const std::string& materialKey, const std::string& key, LookupMode mode) const;
  // The channels filed under `materialKey`, or null; valid until the table
  // changes. And the lookup in them (null: none).
  const FiledChannels* channelsOf(const std::string& materialKey) const;
  picojson::value lookupChannelIn(const FiledChannels* channels, const std::string& key, LookupMode mode) const;
  // The key under which the extraction filed the channels of a material
  // of the list: its "id" text, normalised.
  static std::string materialKeyOf(const picojson::value& material);

  static std::string normaliseChannelKey(const std::string& name);
  static std::string normalisePropertyName(const std::string& name);
  // "#" removed, then "%3A" replaced by ":".
  static std::string normaliseMaterialKey(const std::string& keyText);

  // The table as JSON: normalised material key -> normalised channel key ->
  // {"value", "image"} (what was filed of each).
  picojson::value table() const;
  const std::vector<picojson::value>& materials() const { return materialList; }

 protected:
  // Normalised material key -> its channels. Kept this way rather than as
  // JSON objects, a large scene's tens of thousands of channels take a
  // quarter of the memory.
  using FiledTable = std::map<std::string, FiledChannels>;
  // Replaces the table by `table`, of the form table() answers, as it
  // stands (its keys are not normalised again).
  void fileTable(const picojson::value& table);

  FiledTable materialTable;
  // One {"id": key} object per material, in the order met.
  std::vector<picojson::value> materialList;

 private:
  // The entries of one array of the document: their list entries and their
  // channels, filed as in materialTable.
  struct PartRecord {
    std::vector<picojson::value> list;
    FiledTable table;
    bool failed = false;
  };
  // normaliseChannelKey of a name, worked out once per name and import:
  // files name the same few channels in every material.
  const std::string& channelKeyOf(const std::string& name) const;

  // The channels of the material filed or looked up last: an entry files
  // its channels one after the other, a mapping reads one material's
  // channels in turn. Forgotten whenever the tables change hands.
  FiledChannels* filedChannels(FiledTable& table, const std::string& materialKey);
  // The channel of `key` in `channels`, added when there is none.
  static FiledChannel& channelIn(FiledChannels& channels, const std::string& key);
  void forgetLastMaterial() {
    fRememberLast = false;
    fLastTable = nullptr;
    fLastChannels = nullptr;
  }

  PartRecord fParts[3];
  mutable std::unordered_map<std::string, std::string> fChannelKeys;
  bool fRememberLast = false;  // only while one entry is filed
  const FiledTable* fLastTable = nullptr;
  std::string fLastKey;
  FiledChannels* fLastChannels = nullptr;
  // The material key text recordChannelObject normalised last, and its
  // normal form.
  bool fHasKeyText = false;
  std::string fKeyText;
  std::string fNormalisedKey;
  // Where recordChannelValue files: materialTable, or a part's table.
  FiledTable* fFiling = &materialTable;
};
