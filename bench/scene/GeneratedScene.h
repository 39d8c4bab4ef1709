// The generated scene of the scene-import benchmarks: 3,000 materials in
// the material library and as many scene materials, beside tens of MB of
// mesh arrays that no step of the import reads.
#pragma once

#include <cstdio>
#include <string>

namespace bench_scene {

constexpr int kMaterials = 3000;
constexpr int kVertices = 1200000;

inline std::string generateScene() {
  std::string s;
  s.reserve(64u << 20);
  char number[32];
  auto coordinates = [&](int count, int seed) {
    s += "[";
    for (int i = 0; i < count; ++i) {
      const int v = static_cast<int>((static_cast<long long>(i) * 7919 + seed) % 100000);
      std::snprintf(number, sizeof number, "%s[%d.%05d,%d.%04d,-%d.%03d]", i ? "," : "", v % 97, v, v % 13,
                    v % 10000, v % 7, v % 1000);
      s += number;
    }
    s += "]";
  };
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

}  // namespace bench_scene
