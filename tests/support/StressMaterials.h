// The materials and the light that the preview is measured on against its
// brute-force reference: the kinds of surface that are hardest to sample
// (sharp top coats, rough metals under a small sun, bump and normal maps,
// glass) and a 0.18 grey matte ball; and a probe with a small bright sun
// beside the default studio.
#pragma once

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "preview/Environment.h"
#include "TreeMaker.h"

namespace preview_test {

struct StressMaterial {
  std::string name;
  IHostShaderNode* root = nullptr;
};

// The folder of the example textures.
inline std::string exampleTextures() { return std::string(PBR_SOURCE_DIR) + "/examples/content/Runtime/Textures/"; }

inline std::vector<StressMaterial> stressMaterials(TreeMaker& tree) {
  std::vector<StressMaterial> out;
  // A red base under a top coat of weight 1 (inputs 4 and 5 of the
  // lighting model).
  for (const float coat : {0.97f, 0.9f, 0.8f}) {
    TreeMaker::Surface s;
    s.color = tree.color(0.55f, 0.04f, 0.03f);
    s.reflectivity = tree.value(0.2f);
    s.glossiness = tree.value(0.3f);
    char name[32];
    std::snprintf(name, sizeof name, "top coat %.2f", static_cast<double>(coat));
    out.push_back({name, tree.lit(tree.surface(s), {{4, tree.value(1.0f)}, {5, tree.value(coat)}})});
  }
  // Metals (metalness 1: the specular colour is the surface's) in a
  // saturated orange.
  for (const float roughness : {0.3f, 0.6f, 1.0f}) {
    TreeMaker::Surface s;
    s.color = tree.color(0.95f, 0.38f, 0.05f);
    s.reflectivity = tree.value(1.0f);
    s.glossiness = tree.value(1.0f - roughness);
    char name[32];
    std::snprintf(name, sizeof name, "metal %.1f", static_cast<double>(roughness));
    out.push_back({name, tree.lit(tree.surface(s), {{1, tree.value(1.0f)}})});
  }
  {
    TreeMaker::Surface s;
    s.color = tree.color(0.6f, 0.45f, 0.3f);
    s.reflectivity = tree.value(0.2f);
    s.glossiness = tree.value(0.5f);
    out.push_back({"half glossy", tree.lit(tree.surface(s))});
  }
  {
    TreeMaker::Surface s;
    s.color = tree.texture(exampleTextures() + "brick_albedo.png");
    s.reflectivity = tree.value(0.2f);
    s.glossiness = tree.texture(exampleTextures() + "brick_roughness.png", true);
    s.normal = tree.normalMap(exampleTextures() + "brick_normal.png");
    out.push_back({"normal-mapped brick", tree.lit(tree.surface(s))});
  }
  {
    // A 16 x 16 height of fixed random steps.
    std::vector<uint8> rgb;
    uint32_t state = 7;
    for (int i = 0; i < 16 * 16; ++i) {
      state = state * 1664525u + 1013904223u;
      rgb.insert(rgb.end(), 3, static_cast<uint8>(state >> 24));
    }
    TreeMaker::Surface s;
    s.color = tree.color(0.5f, 0.5f, 0.5f);
    s.reflectivity = tree.value(0.1f);
    s.glossiness = tree.value(0.4f);
    s.normal = tree.texture(writeImage("bump16.png", 16, rgb));
    out.push_back({"bump 16x16", tree.lit(tree.surface(s))});
  }
  {
    TreeMaker::Surface s;
    s.color = tree.color(1.0f, 1.0f, 1.0f);
    s.reflectivity = tree.value(0.04f);
    s.glossiness = tree.value(0.95f);
    s.refraction = tree.value(1.0f);
    s.refractionIndex = tree.value(1.5f);
    out.push_back({"glass", tree.lit(tree.surface(s))});
  }
  {
    TreeMaker::Surface s;
    s.color = tree.color(0.18f, 0.18f, 0.18f);
    s.reflectivity = tree.value(0.0f);
    out.push_back({"grey matte", tree.lit(tree.surface(s))});
  }
  return out;
}

// A clear sky over a darker ground, with a sun 2.3 degrees across (at 35
// degrees above the horizon, ahead and to the left of the camera) that
// gives about twice the sky's light.
inline std::shared_ptr<const host::preview::Environment> sunProbe() {
  namespace pv = host::preview;
  constexpr int kWidth = 512, kHeight = 256;
  const float elevation = 0.61f, azimuth = 0.8f;
  const pv::Vec3 sun{-std::sin(azimuth) * std::cos(elevation), std::sin(elevation), std::cos(azimuth) * std::cos(elevation)};
  const float cosRadius = std::cos(0.02f);
  std::vector<pv::Vec3> radiance(static_cast<size_t>(kWidth) * kHeight);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const pv::Vec3 d = pv::probeDirection((static_cast<float>(x) + 0.5f) / kWidth, (static_cast<float>(y) + 0.5f) / kHeight);
      pv::Vec3 c = d.y >= 0.0f ? pv::mix(pv::Vec3{0.55f, 0.6f, 0.7f}, pv::Vec3{0.2f, 0.3f, 0.55f}, d.y)
                               : pv::Vec3{0.12f, 0.11f, 0.1f};
      if (pv::dot(d, sun) > cosRadius) c = pv::Vec3{1600.0f, 1500.0f, 1350.0f};
      radiance[static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)] = c;
    }
  return pv::Environment::fromPixels(kWidth, kHeight, std::move(radiance), 0.0f);
}

}  // namespace preview_test
