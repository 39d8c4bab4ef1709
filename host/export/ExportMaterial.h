// One master shader as the export sees it: every input of the lighting
// model, its surface shader and its companions, read from the tree as the
// host samples them, and the rules that turn them into the inputs of a
// physically based surface (the same rules for MaterialX and glTF; see
// docs/export.md).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "export/Expression.h"
#include "scene/NodeRecord.h"

namespace host::exporting {

// The specular colour K of the lighting model is no F0: K = 0.2, what the
// builder gives a material without a glossy layer, is a plain dielectric
// (F0 0.04 at the index 1.5), and F0 = 0.2 x K (each channel at most 1).
constexpr double kReflectivityToF0 = 0.2;
// The host's bump: a height of 1 stands this far above the surface of the
// ball of radius 1 (as its surface shader tilts the normal).
constexpr float kBumpDepth = 0.04f;

struct NormalInput {
  enum class Kind { None, NormalMap, Bump } kind = Kind::None;
  Expr map;     // NormalMap: the raw image (tangent space, 2c - 1)
  Expr height;  // Bump: a float
};

struct ExportMaterial {
  std::optional<std::string> name;
  // Read as the host samples them (defaults where the host has them).
  Expr color;            // surface colour C (0.5 grey)
  Expr opacity;          // alpha (1)
  Expr reflectivity;     // specular colour K (black)
  Expr glossiness;       // first lobe (0)
  Expr emission;         // glow (black)
  NormalInput normal;
  float normalStrength = 1.0f;
  Expr metalness;        // m (0)
  bool metalReflection = false;  // the metal shader's reflection layer
  std::optional<Expr> occlusion;  // ambient occlusion (none: 1)
  Expr coatWeight;       // top coat (0)
  Expr coatGlossiness;   // (0.5)
  Expr subsurfaceAmount;  // u (0)
  Expr subsurfaceColor;   // Cu (C)
  std::optional<Expr> lobe2Glossiness, lobeRatio;  // both, or no second lobe
  Expr transmission;     // the refraction input's weight (0)
  Expr transmissionTint; // its colour (white)
  Expr refractionIndex;  // (1)
  // What no format can carry, whatever it is written to.
  std::vector<std::string> lost;

  // The rules, shared by both writers.
  Expr roughness() const;           // 1 - g, or the two lobes' mix
  Expr specularF0Tint() const;      // F0 / F0(index): the tint of the dielectric F0
  // The same as a fraction of its largest value (F0 = 1): specularF0Tint()
  // = specularF0Unit() x specularF0Limit().
  Expr specularF0Unit() const;
  float specularF0Limit() const;
  float dielectricIndex() const;    // 1.5, or the refraction index when one is given
  Expr coatRoughness() const;       // sqrt of the top coat's GTR1 alpha
  bool metalnessIsZero() const;
  bool hasTwoLobes() const { return lobe2Glossiness && lobeRatio; }
  bool hasSubsurface() const { return !(subsurfaceAmount.isConstant() && subsurfaceAmount.scalar() <= 0.0f); }
  bool hasCoat() const { return !(coatWeight.isConstant() && coatWeight.scalar() <= 0.0f); }
  bool hasTransmission() const { return !(transmission.isConstant() && transmission.scalar() <= 0.0f); }
  bool isOpaque() const { return opacity.isConstant() && opacity.scalar() >= 1.0f; }
};

// The material of a master shader's tree (the lighting model at its root or
// inside "stuv" wrappers). `missing` are the textures the import looked for
// and did not find: the module used its fallback for them, and so does the
// export, saying so.
ExportMaterial readMaterial(const NodeRecord& root, const std::optional<std::string>& name,
                            const std::vector<std::string>& missing, ImageCache& images);

}  // namespace host::exporting
