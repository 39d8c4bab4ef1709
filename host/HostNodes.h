// Shader nodes the host makes for the module. Each records what it was made
// from, so that the tree the module asked for can be printed and asserted.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "HostJson.h"
#include "HostObject.h"
#include "HostTexture.h"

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

// Shared behaviour of the host's nodes; sampling answers what the node
// yields (the host's stand-in arithmetic, not a renderer).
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

class TextureMapNode : public TNode<> {
 public:
  TextureMapNode(HostTexture* texture, const MappingRecord& mapping);
  uint32 getOutputKinds() override { return outputkind::kColor | outputkind::kValue; }
  Json describe() const override;
  TMCCountedPtr<HostTexture> texture;
  MappingRecord mapping;

 protected:
  void releaseReferences() override { texture.reset(); }
};

class OperatorNode : public TNode<> {
 public:
  OperatorNode(uint32 opCode, IHostShaderNode* a, IHostShaderNode* b)
      : TNode("operator node"), op(opCode), first(a), second(b) {}
  uint32 getOutputKinds() override { return outputkind::kValue; }
  MCErr sampleValue(real32& v, bool& aux, void* context) override;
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
  MCErr sampleValue(real32& v, bool& aux, void* c) override { return original->sampleValue(v, aux, c); }
  MCErr sampleColor(TColorRGBA& v, bool& aux, void* c) override { return original->sampleColor(v, aux, c); }
  Json describe() const override;
  TMCCountedPtr<IHostShaderNode> original;

 protected:
  void releaseReferences() override { original.reset(); }
};

// The host's multi-channel surface shader.
class SurfaceNode : public TNode<> {
 public:
  static constexpr const char* kInputNames[] = {"color", "reflectivity", "glossiness", "normal", "reflection",
                                                "refraction", "refractionIndex", "emission", "opacity"};
  SurfaceNode() : TNode("surface shader") {}
  uint32 getOutputKinds() override { return outputkind::kColor; }
  MCErr doShade(ShadingResult& result, ShadingInput& input, void* extra) override;
  Json describe() const override;
  TMCCountedPtr<IHostShaderNode> inputs[9];  // in the order of kInputNames
  real32 normalStrength = 1.0f;
  int shadeCalls = 0;

 protected:
  void releaseReferences() override {
    for (auto& input : inputs) input.reset();
  }
};

// A parameter as last set on a component.
struct ComponentParam {
  uint32 key = 0;
  enum class Kind { Node, Texture, Number } kind = Kind::Node;
  TMCCountedPtr<IHostShaderNode> node;
  TMCCountedPtr<HostTexture> texture;
  double number = 0;
};

// A shader component of family "shdr": the host's own ("nmap", "stuv",
// "tran", "IORS") or, through ModuleShaderNode, one of the module's.
class ComponentNode : public TNode<IHostParameterSet> {
 public:
  explicit ComponentNode(uint32 classCode, const char* kind = "host component") : TNode(kind), code(classCode) {}
  MCErr setParameter(uint32 key, const void* value, int32 flag) override;
  uint32 getOutputKinds() override;
  MCErr sampleVector(TVector3& v, void* context) override;
  Json describe() const override;
  const ComponentParam* param(uint32 key) const;

  const uint32 code;
  std::vector<ComponentParam> params;  // in the order first set
  std::vector<int32> setFlags;         // the flag of every setParameter call

 protected:
  ComponentParam& slotFor(uint32 key);
  void releaseReferences() override { params.clear(); }
};

}  // namespace host
