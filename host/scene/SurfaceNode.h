// The host's multi-channel surface shader, and the shading result a point
// has before any shader has run.
#pragma once

#include "scene/HostNode.h"

namespace host {

// A node that can fill the reflection of a surface (the module's metal
// shader, through its own interface).
class ReflectionSource {
 public:
  virtual bool sampleReflection(ReflectionSample& reflection, const ShadingInput& input) = 0;

 protected:
  ~ReflectionSource() = default;
};

// Shading fills the surface sample from its inputs: the colour, the specular
// colour from the reflectivity, the glossiness, the normal (a vector input
// is a tangent-space normal on the shaded point's frame, its slope scaled by
// the normal strength, read over the sample's extent, whose spread of
// normals lowers the glossiness; an input that yields a value instead, such
// as a bump texture, is a height, read by a smooth filter, whose slope along
// u and v, by finite differences, tilts the normal on that frame), the glow
// from the emission and the alpha from the opacity; and the host's layers of the shading result: the reflection, and
// from the refraction input its weight as the transmission (its colour as
// the tint) with the refraction index. An empty input keeps the default of
// defaultShading.
class SurfaceNode : public TNode<> {
 public:
  static constexpr const char* kInputNames[] = {"color", "reflectivity", "glossiness", "normal", "reflection",
                                                "refraction", "refractionIndex", "emission", "opacity"};
  enum Input { kColorInput, kReflectivity, kGlossiness, kNormal, kReflection, kRefraction, kRefractionIndex,
               kEmission, kOpacity };
  SurfaceNode() : TNode("surface shader") {}
  uint32 getOutputKinds() override { return outputkind::kColor; }
  MCErr doShade(ShadingResult& result, ShadingInput& input, void* extra) override;
  NodeRecord record() const override;
  // Sets the inputs, in the order of kInputNames.
  void connect(IHostShaderNode* const (&nodes)[9]);
  TMCCountedPtr<IHostShaderNode> inputs[9];  // as connected
  real32 normalStrength = 1.0f;

 protected:
  void releaseReferences() override {
    fReflectionSource = nullptr;
    for (auto& input : inputs) input.reset();
  }

 private:
  ReflectionSource* fReflectionSource = nullptr;  // the reflection input, when it is one
};

// The shading result before any shader has run, for a point with geometric
// normal `normal`: the host's grey surface (defaultSurface), with no glow,
// reflection or transmission.
SurfaceSample defaultSurface(const TVector3& normal);
ShadingResult defaultShading(const TVector3& normal);

}  // namespace host
