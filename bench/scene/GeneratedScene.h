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

}  // namespace bench_scene
