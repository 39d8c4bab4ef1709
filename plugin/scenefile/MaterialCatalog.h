// What a scene file says about its materials: the list of materials in the
// order met and, for each, its channels filed under normalised keys. Filled
// by one walk over the document's "material_library" and "scene", read back
// one channel at a time.
#pragma once

#include <string>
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

  // Fills materialList and materialTable from the library, then the scene's
  // materials and animations. Throws std::runtime_error on a member of the
  // wrong shape.
  void extractMaterials(const picojson::value& scene, const picojson::value& library);
  void recordChannelValue(const std::string& materialKey, const std::string& name, const std::string& property,
                          const picojson::value& value);
  void recordChannelObject(const std::string& materialKeyText, const picojson::value& channel);
  // Empties the list and the table.
  void clearMaterials();

  // A copy of the channel's image path or value, or null.
  picojson::value lookupChannel(const picojson::value& material, const std::string& key, LookupMode mode) const;
  // The same for the material filed under `materialKey` (materialKeyOf).
  picojson::value lookupChannelOf(const std::string& materialKey, const std::string& key, LookupMode mode) const;
  // The key under which the extraction filed the channels of a material
  // of the list: its "id" text, normalised.
  static std::string materialKeyOf(const picojson::value& material);

  static std::string normaliseChannelKey(const std::string& name);
  static std::string normalisePropertyName(const std::string& name);
  // "#" removed, then "%3A" replaced by ":".
  static std::string normaliseMaterialKey(const std::string& keyText);

  const picojson::value& table() const { return materialTable; }
  const std::vector<picojson::value>& materials() const { return materialList; }

 protected:
  // Normalised material key -> normalised channel key -> {"value", "image"}.
  picojson::value materialTable;
  // One {"id": key} object per material, in the order met.
  std::vector<picojson::value> materialList;
};
