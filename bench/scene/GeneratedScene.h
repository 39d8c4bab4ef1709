// The generated scenes of the scene-import benchmarks.
//
// The present scene: 3,000 materials in the material library and as many
// scene materials, with two texture paths between them, beside tens of MB
// of mesh arrays that no step of the import reads.
//
// The material-heavy scene: 3,000 scene materials with every channel the
// layered mapping reads filled, half of their ten mappable channels holding
// an image reference of its own (15,000 distinct paths), beside 30 MB of
// meshes. Half of the paths are offered as files of a content library.
//
// The material-bulk scene: materials are most of its text. 3,000 materials
// of all three kinds (layered, the hair shader and materials without
// layers), 31 channels each written out in full as a studio writes them,
// image references on a third of the channels (half of them found),
// 7,500 animation entries and a small mesh.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace bench_scene {

constexpr int kMaterials = 3000;
constexpr int kVertices = 1200000;

// Appends `count` vertex triples, "[x,y,z]" each, as one JSON array.
inline void appendCoordinates(std::string& s, int count, int seed) {
  char number[64];
  s += "[";
  for (int i = 0; i < count; ++i) {
    const int v = static_cast<int>((static_cast<long long>(i) * 7919 + seed) % 100000);
    std::snprintf(number, sizeof number, "%s[%d.%05d,%d.%04d,-%d.%03d]", i ? "," : "", v % 97, v, v % 13,
                  v % 10000, v % 7, v % 1000);
    s += number;
  }
  s += "]";
}

inline std::string generateScene() {
  std::string s;
  s.reserve(64u << 20);
  auto coordinates = [&](int count, int seed) { appendCoordinates(s, count, seed); };
  s += R"({"asset_info": {"id": "/bench/scene.qmx"}, "geometry_library": [{"id": "mesh", "vertices": )";
  coordinates(kVertices, 1);
  s += R"(, "polylist": )";
  coordinates(kVertices / 2, 2);
  s += R"(}], "material_library": [)";
  for (int m = 0; m < kMaterials; ++m) {
    const std::string id = "Material_" + std::to_string(m);
    if (m) s += ",";
    s += R"({"id": ")" + id + R"(", "url": "#)" + id + R"(", "extra": [{"type": "studio/material/uber_iray", "channels": [)";
    s += R"({"channel": {"id": "Diffuse Color", "current_value": [0.8, 0.6, 0.5], "image_file": "/runtime/Textures/d.png"}},)";
    s += R"({"channel": {"id": "Normal Map", "current_value": 1, "image_file": "/runtime/Textures/n.png"}},)";
    s += R"({"channel": {"id": "Glossy Layered Weight", "current_value": 0.5}},)";
    s += R"({"channel": {"id": "Glossy Roughness", "current_value": 0.4}},)";
    s += R"({"channel": {"id": "Metallic Weight", "current_value": 0.2}},)";
    s += R"({"channel": {"id": "Top Coat Weight", "current_value": 0}}]}]})";
  }
  s += R"(], "scene": {"nodes": [{"id": "figure", "geometries": [{"url": "#mesh", "skin": )";
  coordinates(kVertices / 4, 3);
  s += R"(}]}], "materials": [)";
  for (int m = 0; m < kMaterials; ++m) {
    const std::string id = "Material_" + std::to_string(m);
    if (m) s += ",";
    s += R"({"id": ")" + id + R"(-1", "url": "#)" + id + R"(", "groups": [")" + id + R"("], )";
    s += R"("diffuse": {"channel": {"id": "diffuse", "current_value": [0.7, 0.7, 0.7]}}})";
  }
  s += R"(], "animations": [{"url": "name://@selection#materials/Material_7:?diffuse/value", "keys": [[0, [1, 0, 0]]]}]}})";
  return s;
}

// The material-heavy scene and the image references of it that a content
// library should hold (each as the part behind "/Runtime/", decoded).
struct HeavyScene {
  std::string text;
  std::vector<std::string> foundImages;
};

constexpr int kHeavyVertices = 1150000;  // about 30 MB of meshes
constexpr int kHeavyAnimations = 300;

inline HeavyScene generateHeavyScene() {
  struct Channel {
    const char* id;
    const char* value;
    bool mappable;
  };
  // Base mixing 0 (roughness and metalness), one glossy lobe, a top coat
  // and subsurface: each mappable channel's image is looked up.
  static const Channel kChannels[] = {
      {"diffuse", "[0.8, 0.62, 0.5]", true},
      {"Normal Map", "1", true},
      {"Bump Strength", "20", false},
      {"Top Coat Weight", "0.25", true},
      {"Cutout Opacity", "1", true},
      {"Base Mixing", "0", false},
      {"Glossy Layered Weight", "0.75", true},
      {"Glossy Color", "[1, 0.98, 0.95]", false},
      {"Specular Lobe 2 Roughness", "0", false},
      {"Roughness Squared", "false", false},
      {"Dual Lobe Specular Weight", "0", false},
      {"Dual Lobe Specular Reflectivity", "0.5", false},
      {"Specular Lobe 1 Roughness", "0.4", false},
      {"Dual Lobe Specular Ratio", "0.15", false},
      {"Glossiness", "0.6", false},
      {"Glossiness Squared", "true", false},
      {"Glossy Specular", "[0.9, 0.9, 0.9]", false},
      {"Top Coat Glossiness", "0.9", false},
      {"Top Coat Color", "[1, 1, 1]", true},
      {"Glossy Roughness", "0.35", true},
      {"Glossy Reflectivity", "0.5", true},
      {"Metallic Weight", "0.6", true},
      {"Top Coat Roughness", "0.1", false},
      {"Refraction Color", "[1, 1, 1]", false},
      {"Refraction Strength", "0", false},
      {"IOR", "1.5", false},
      {"SSS Amount", "2.5", true},
      {"SSS Color", "[0.9, 0.5, 0.4]", false},
      {"Transmitted Color", "[0.6, 0.3, 0.2]", false},
  };
  HeavyScene scene;
  std::string& s = scene.text;
  s.reserve(48u << 20);
  s += R"({"asset_info": {"id": "/bench/heavy.qmx", "type": "scene"}, "geometry_library": [{"id": "body", "vertices": )";
  appendCoordinates(s, kHeavyVertices * 2 / 3, 5);
  s += R"(, "polylist": )";
  appendCoordinates(s, kHeavyVertices / 3, 6);
  s += R"(}], "scene": {"nodes": [{"id": "body-1", "geometries": [{"url": "#body"}]}], "materials": [)";
  int image = 0;
  for (int m = 0; m < kMaterials; ++m) {
    const std::string id = "Surface_" + std::to_string(m);
    if (m) s += ",";
    s += "\n";
    s += R"({"id": ")" + id + R"(-1", "url": "#)" + id + R"(", "groups": [")" + id + R"("], )";
    s += R"("extra": [{"type": "studio/material/uber_iray", "channels": [)";
    int mappable = 0;
    for (size_t c = 0; c < sizeof kChannels / sizeof kChannels[0]; ++c) {
      const Channel& ch = kChannels[c];
      if (c) s += ",";
      s += R"({"channel": {"id": ")" + std::string(ch.id) + R"(", "label": ")" + ch.id + R"(", "type": "float", )";
      s += R"("current_value": )" + std::string(ch.value);
      if (ch.mappable && (mappable++ + m) % 2 == 0) {
        std::string name = ch.id;
        for (char& k : name)
          if (k == ' ') k = '_';
        const std::string rest = "Textures/Bench Pack/" + id + "/" + name + ".png";
        std::string reference = "/runtime/Textures/Bench%20Pack/" + id + "/" + name + ".png";
        s += R"(, "image_file": ")" + reference + "\"";
        if (image++ % 2 == 0) scene.foundImages.push_back(rest);
      }
      s += "}}";
    }
    s += "]}]}";
  }
  s += R"(], "animations": [)";
  for (int a = 0; a < kHeavyAnimations; ++a) {
    if (a) s += ",";
    s += R"({"url": "name://@selection#materials/Surface_)" + std::to_string(a * 7 % kMaterials) +
         R"(:?extra/studio_material_channels/channels/Glossy Roughness/value", "keys": [[0, 0.)" +
         std::to_string(a % 9 + 1) + "]]}";
  }
  s += "]}}\n";
  return scene;
}

constexpr int kBulkMaterials = 3000;
constexpr int kBulkChannels = 31;
constexpr int kBulkAnimations = 7500;
constexpr int kBulkVertices = 150000;  // about 4 MB of meshes

// One channel object as a studio writes it: every field, of which the
// import reads the id, the value and the image.
inline void appendFullChannel(std::string& s, const std::string& id, const std::string& value,
                              const std::string& image, int seed) {
  s += R"({"channel": {"id": ")" + id + R"(", "type": "float", "name": ")" + id + R"(", "label": ")" + id;
  s += R"(", "visible": true, "locked": false, "auto_follow": false, "presentation": {"type": "Material/)";
  s += seed % 2 ? "Color" : "Scalar";
  s += R"(", "label": ")" + id + R"(", "description": "", "colors": [[0.3, 0.3, 0.3], [1, 1, 1]]}, )";
  s += R"("min": 0, "max": 1, "clamped": true, "display_as_percent": false, "step_size": 0.01, "mappable": true, )";
  s += R"("default_value": )" + value + R"(, "current_value": )" + value;
  if (!image.empty()) s += R"(, "image_file": ")" + image + "\"";
  s += R"(, "group": "/Surface/General", "uv_set": ")" + std::to_string(seed % 3) + R"("}})";
}

inline HeavyScene generateMaterialBulkScene() {
  struct Channel {
    const char* id;
    const char* value;
  };
  // Layered materials (the hair shader too): 31 channels, every one the
  // layered mapping reads in one of its forms.
  static const Channel kLayered[kBulkChannels] = {
      {"Diffuse Color", "[0.8, 0.62, 0.5]"}, {"Normal Map", "1"}, {"Bump Strength", "20"},
      {"Top Coat Weight", "0.25"}, {"Cutout Opacity", "1"}, {"Base Mixing", "0"},
      {"Glossy Layered Weight", "0.75"}, {"Glossy Color", "[1, 0.98, 0.95]"}, {"Specular Lobe 2 Roughness", "0"},
      {"Roughness Squared", "false"}, {"Dual Lobe Specular Weight", "0.5"}, {"Dual Lobe Specular Reflectivity", "0.5"},
      {"Specular Lobe 1 Roughness", "0.4"}, {"Dual Lobe Specular Ratio", "0.15"}, {"Glossiness", "0.6"},
      {"Glossiness Squared", "true"}, {"Glossy Specular", "[0.9, 0.9, 0.9]"}, {"Top Coat Glossiness", "0.9"},
      {"Top Coat Color", "[1, 1, 1]"}, {"Glossy Roughness", "0.35"}, {"Glossy Reflectivity", "0.5"},
      {"Metallic Weight", "0.6"}, {"Top Coat Roughness", "0.1"}, {"Refraction Color", "[1, 1, 1]"},
      {"Refraction Strength", "0"}, {"IOR", "1.5"}, {"SSS Amount", "2.5"},
      {"SSS Color", "[0.9, 0.5, 0.4]"}, {"Transmitted Color", "[0.6, 0.3, 0.2]"}, {"Emission Color", "[0, 0, 0]"},
      {"Horizontal Tiles", "1"},
  };
  // Materials without layers: 31 channels of the mapping's own names.
  static const Channel kLegacy[kBulkChannels] = {
      {"diffuse", "[0.7, 0.7, 0.7]"}, {"bump", "40"}, {"bumpactive", "true"},
      {"bumpmax", "0.5"}, {"specular", "[0.9, 0.9, 0.9]"}, {"specularstrength", "0.4"},
      {"specularactive", "true"}, {"glossiness", "0.5"}, {"reflectionactive", "false"},
      {"reflectionstrength", "0.3"}, {"lightingmodel", "1"}, {"subsurfaceactive", "false"},
      {"subsurfacestrength", "0.2"}, {"subsurfacecolor", "[0.9, 0.4, 0.3]"}, {"transparency", "1"},
      {"opacity", "1"}, {"refraction", "[1, 1, 1]"}, {"refractionweight", "0"},
      {"Refraction Index", "1.33"}, {"emission", "[0, 0, 0]"}, {"ambient", "[0, 0, 0]"},
      {"ambientactive", "false"}, {"displacement", "0"}, {"displacementactive", "false"},
      {"tilesu", "1"}, {"tilesv", "1"}, {"offsetu", "0"}, {"offsetv", "0"},
      {"shininess", "0.5"}, {"velvet", "0"}, {"velvetcolor", "[0, 0, 0]"},
  };
  HeavyScene scene;
  std::string& s = scene.text;
  s.reserve(56u << 20);
  s += R"({"asset_info": {"id": "/bench/bulk.qmx", "type": "scene"}, "geometry_library": [{"id": "body", "vertices": )";
  appendCoordinates(s, kBulkVertices, 7);
  s += R"(}], "scene": {"nodes": [{"id": "body-1", "geometries": [{"url": "#body"}]}], "materials": [)";
  int image = 0;
  for (int m = 0; m < kBulkMaterials; ++m) {
    // 1,778 layered, 222 hair, 1,000 without layers, interleaved.
    const int kind = m % 3 == 2 ? 2 : (m / 3) % 9 == 4 ? 1 : 0;
    const std::string id = "Skin_" + std::to_string(m);
    if (m) s += ",";
    s += "\n";
    s += R"({"id": ")" + id + R"(-1", "url": "#)" + id + R"(", "groups": [")" + id + R"("], "uv_set": "default", )";
    const Channel* channels = kind == 2 ? kLegacy : kLayered;
    auto imageOf = [&](int c) -> std::string {
      if ((c + m) % 3) return std::string();
      std::string name = channels[c].id;
      for (char& k : name)
        if (k == ' ') k = '_';
      const std::string rest = "Textures/Bulk Pack/" + id + "/" + name + ".png";
      if (image++ % 2 == 0) scene.foundImages.push_back(rest);
      return "/runtime/Textures/Bulk%20Pack/" + id + "/" + name + ".png";
    };
    auto valueOf = [&](int c) -> std::string {
      std::string v = channels[c].value;
      // Vary the glossy layer's form between materials.
      if (kind != 2 && c == 5) v = std::to_string(m % 3);
      if (kind != 2 && c == 8 && m % 4 == 1) v = "0.3";
      return v;
    };
    if (kind == 2) {
      for (int c = 0; c < kBulkChannels; ++c) {
        s += "\"" + std::string(channels[c].id) + "\": ";
        appendFullChannel(s, channels[c].id, valueOf(c), imageOf(c), m + c);
        s += ", ";
      }
      s += R"("extra": [{"type": "studio/material/legacy", "note": "plain"}]})";
      continue;
    }
    s += R"("extra": [{"type": "studio/material/uber_iray", "channels": [)";
    for (int c = 0; c < kBulkChannels; ++c) {
      if (c) s += ", ";
      appendFullChannel(s, channels[c].id, valueOf(c), imageOf(c), m + c);
    }
    s += "]}";
    if (kind == 1)
      s += R"(, {"type": "studio/brick", "brick_settings": {"BrickSetup": {"value": {"BrickUserName": "BrindlecapHairShader", "BrickVersion": 3}}}})";
    s += "]}";
  }
  s += R"(], "animations": [)";
  for (int a = 0; a < kBulkAnimations; ++a) {
    if (a) s += ",";
    const int m = a * 7 % kBulkMaterials;
    const bool legacy = m % 3 == 2;
    s += "\n";
    s += R"({"url": "name://@selection#materials/Skin_)" + std::to_string(m) + ":?" +
         (legacy ? std::string("glossiness/value") :
                   std::string("extra/studio_material_channels/channels/") + (a % 2 ? "Glossy Roughness" : "Metallic Weight") + "/value") +
         R"(", "keys": [[0, 0.)" + std::to_string(a % 9 + 1) + R"(], [1, 0.5]]})";
  }
  s += "]}}\n";
  return scene;
}

}  // namespace bench_scene
