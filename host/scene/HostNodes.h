// Shader nodes the host makes for the module. Each records what it was made
// from, so that the tree the module asked for can be printed and asserted.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/HostJson.h"
#include "core/HostObject.h"
#include "scene/HostTexture.h"

namespace host {

// What every host node can say about itself.
class DescribedNode {
 public:
  virtual Json describe() const = 0;

 protected:
  ~DescribedNode() = default;
};

// A node as printed: null for an empty reference.
Json describeNode(IHostShaderNode* node);
std::string codeText(uint32 code);

// What the host's renderer hands its own nodes behind ShadingInput::hostData:
// the tangent frame of the shaded point (unit vectors along +u and +v).
struct SurfaceFrame {
  TVector3 tangent;
  TVector3 bitangent;
};

// The host's readings of an input node, with the node context handed on: a
// value (a colour counts as 0.1 red + 0.6 green + 0.3 blue), a colour (a
// value v as grey (v, v, v, 1)) or a vector. An empty node, or one that
// yields none of these, gives `fallback`; sampleNodeVector then answers
// false.
real32 sampleNodeValue(IHostShaderNode* node, real32 fallback, void* context);
TColorRGBA sampleNodeColor(IHostShaderNode* node, const TColorRGBA& fallback, void* context);
bool sampleNodeVector(IHostShaderNode* node, TVector3& vector, void* context);

// A node that can fill the reflection of a surface (the module's metal
// shader, through its own interface).
class ReflectionSource {
 public:
  virtual bool sampleReflection(ReflectionSample& reflection, const ShadingInput& input) = 0;

 protected:
  ~ReflectionSource() = default;
};

// Shared behaviour of the host's nodes; sampling answers what the node
// yields, as the host's renderer evaluates the tree. Sampling only reads the
// tree, so render threads share it.
template <class... Extra>
class TNode : public THostObject<IHostShaderNode, Extra...>, public DescribedNode {
 public:
  explicit TNode(const char* kind) : THostObject<IHostShaderNode, Extra...>(kind) {}
  MCErr getShadingFlags(ShadingFlags&) override { return mcerr::kNoErr; }
  MCErr doShade(ShadingResult&, ShadingInput&, void*) override { return mcerr::kNotImplemented; }
  uint32 getOutputKinds() override { return 0; }
  MCErr sampleValue(real32&, bool&, void*) override { return mcerr::kNotImplemented; }
  MCErr sampleColor(TColorRGBA&, bool&, void*) override { return mcerr::kNotImplemented; }
  MCErr sampleVector(TVector3&, void*) override { return mcerr::kNotImplemented; }
  MCErr duplicate(IHostShaderNode** out, int32 flag) override;
};

class ValueNode : public TNode<> {
 public:
  explicit ValueNode(real32 v) : TNode("value node"), value(v) {}
  uint32 getOutputKinds() override { return outputkind::kValue; }
  MCErr sampleValue(real32& v, bool&, void*) override {
    v = value;
    return mcerr::kNoErr;
  }
  Json describe() const override;
  const real32 value;
};

class ColorNode : public TNode<> {
 public:
  ColorNode(real32 r, real32 g, real32 b) : TNode("colour node"), color{r, g, b} {}
  uint32 getOutputKinds() override { return outputkind::kColor; }
  MCErr sampleColor(TColorRGBA& c, bool&, void*) override {
    c = {color.r, color.g, color.b, 1.0f};
    return mcerr::kNoErr;
  }
  Json describe() const override;
  const TColor3 color;
};

// A node that yields exactly the outputs it was given; counts its samples.
class ProbeNode : public TNode<> {
 public:
  ProbeNode() : TNode("probe node") {}
  uint32 getOutputKinds() override;
  MCErr sampleValue(real32& v, bool&, void*) override;
  MCErr sampleColor(TColorRGBA& c, bool&, void*) override;
  MCErr sampleVector(TVector3& v, void*) override;
  Json describe() const override;

  std::optional<real32> value;
  std::optional<TColor3> color;
  std::optional<TVector3> vector;
  // Samples taken (shared counters may be read from several threads only
  // when no one samples: they are plain counters).
  int valueSamples = 0;
  int colorSamples = 0;
  int vectorSamples = 0;
  bool countSamples = true;
};

// Samples the image of its texture at the shading input's (u, v); without
// decoded pixels (never loaded for a preview, or not decodable) it yields
// nothing.
class TextureMapNode : public TNode<> {
 public:
  TextureMapNode(HostTexture* texture, const MappingRecord& mapping);
  uint32 getOutputKinds() override;
  MCErr sampleValue(real32& v, bool& aux, void* context) override;
  MCErr sampleColor(TColorRGBA& c, bool& aux, void* context) override;
  Json describe() const override;
  TMCCountedPtr<HostTexture> texture;
  MappingRecord mapping;

 protected:
  void releaseReferences() override { texture.reset(); }
};

// "smul" multiplies its operands, "smin" takes the second from the first,
// as values or per colour channel; an operand that is empty or yields
// nothing leaves the other as it is (it counts as 1 in a product, 0 in a
// difference).
class OperatorNode : public TNode<> {
 public:
  OperatorNode(uint32 opCode, IHostShaderNode* a, IHostShaderNode* b)
      : TNode("operator node"), op(opCode), first(a), second(b) {}
  uint32 getOutputKinds() override;
  MCErr sampleValue(real32& v, bool& aux, void* context) override;
  MCErr sampleColor(TColorRGBA& c, bool& aux, void* context) override;
  Json describe() const override;
  const uint32 op;
  TMCCountedPtr<IHostShaderNode> first;
  TMCCountedPtr<IHostShaderNode> second;

 protected:
  void releaseReferences() override {
    first.reset();
    second.reset();
  }
};

class DuplicateNode : public TNode<> {
 public:
  explicit DuplicateNode(IHostShaderNode* of) : TNode("duplicate node"), original(of) {}
  uint32 getOutputKinds() override { return original ? original->getOutputKinds() : 0; }
  MCErr sampleValue(real32& v, bool& aux, void* c) override {
    return original ? original->sampleValue(v, aux, c) : mcerr::kNotImplemented;
  }
  MCErr sampleColor(TColorRGBA& v, bool& aux, void* c) override {
    return original ? original->sampleColor(v, aux, c) : mcerr::kNotImplemented;
  }
  MCErr sampleVector(TVector3& v, void* c) override {
    return original ? original->sampleVector(v, c) : mcerr::kNotImplemented;
  }
  Json describe() const override;
  TMCCountedPtr<IHostShaderNode> original;

 protected:
  void releaseReferences() override { original.reset(); }
};

// The host's multi-channel surface shader. Shading fills the surface sample
// from its inputs: the colour, the specular colour from the reflectivity,
// the glossiness, the normal (a vector input is a tangent-space normal on the
// shaded point's frame, its slope scaled by the normal strength; an input
// that yields no vector, such as a bump texture, leaves it), the glow
// from the emission and the alpha from the opacity; and the host's layers of
// the shading result: the reflection, and from the refraction input its
// weight as the transmission (its colour as the tint) with the refraction
// index. An empty input keeps the default of defaultShading.
class SurfaceNode : public TNode<> {
 public:
  static constexpr const char* kInputNames[] = {"color", "reflectivity", "glossiness", "normal", "reflection",
                                                "refraction", "refractionIndex", "emission", "opacity"};
  enum Input { kColorInput, kReflectivity, kGlossiness, kNormal, kReflection, kRefraction, kRefractionIndex,
               kEmission, kOpacity };
  SurfaceNode() : TNode("surface shader") {}
  uint32 getOutputKinds() override { return outputkind::kColor; }
  MCErr doShade(ShadingResult& result, ShadingInput& input, void* extra) override;
  Json describe() const override;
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

// A parameter as last set on a component.
struct ComponentParam {
  uint32 key = 0;
  enum class Kind { Node, Texture, Number } kind = Kind::Node;
  TMCCountedPtr<IHostShaderNode> node;
  TMCCountedPtr<HostTexture> texture;
  double number = 0;
};

// A shader component of family "shdr": the host's own or, through
// ModuleShaderNode, one of the module's. The host's own: "nmap" yields the
// tangent-space normal of its texture "TMap" ((0, 0, 1) without pixels);
// "stuv" is its inner shader "shch"; "tran" yields its weight "Sh00" as a
// value (default 0) and its colour "Sh01" (white when "useA" is set or there
// is none) as a colour; "IORS" yields its index "IORV" (default 1).
class ComponentNode : public TNode<IHostParameterSet> {
 public:
  explicit ComponentNode(uint32 classCode, const char* kind = "host component") : TNode(kind), code(classCode) {}
  MCErr setParameter(uint32 key, const void* value, int32 flag) override;
  MCErr doShade(ShadingResult& result, ShadingInput& input, void* extra) override;
  uint32 getOutputKinds() override;
  MCErr sampleValue(real32& v, bool& aux, void* context) override;
  MCErr sampleColor(TColorRGBA& c, bool& aux, void* context) override;
  MCErr sampleVector(TVector3& v, void* context) override;
  Json describe() const override;
  const ComponentParam* param(uint32 key) const;
  // The node set as parameter `key`, or null.
  IHostShaderNode* paramNode(uint32 key) const;

  const uint32 code;
  std::vector<ComponentParam> params;  // in the order first set
  std::vector<int32> setFlags;         // the flag of every setParameter call

 protected:
  ComponentParam& slotFor(uint32 key);
  void releaseReferences() override { params.clear(); }
};

}  // namespace host
