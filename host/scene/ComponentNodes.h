// Shader components of family "shdr" that the host makes itself, and the
// parameters every component records. The module's own shaders are
// components too (ModuleShaderNode, in HostComponents.h).
#pragma once

#include <vector>

#include "PBRContract.h"
#include "scene/HostNode.h"
#include "scene/HostTexture.h"

namespace host {

// A parameter as last set on a component.
struct ComponentParam {
  uint32 key = 0;
  enum class Kind { Node, Texture, Number } kind = Kind::Node;
  TMCCountedPtr<IHostShaderNode> node;
  TMCCountedPtr<HostTexture> texture;
  double number = 0;
};

// A component: records every parameter set on it, by its key ("TMap" a
// texture, "IORV" a 32-bit number, "useA" a one-byte flag, any other a node).
// What it yields is its kind's (the classes below).
class ComponentNode : public TNode<IHostParameterSet> {
 public:
  explicit ComponentNode(uint32 classCode, const char* kind = "host component") : TNode(kind), code(classCode) {}
  MCErr setParameter(uint32 key, const void* value, int32 flag) override;
  // A component without a vector of its own yields the up vector.
  MCErr sampleVector(TVector3& v, void* context) override;
  NodeRecord record() const override;
  const ComponentParam* param(uint32 key) const;
  // The node set as parameter `key`, or null.
  IHostShaderNode* paramNode(uint32 key) const;

  const uint32 code;
  std::vector<ComponentParam> params;  // in the order first set
  std::vector<int32> setFlags;         // the flag of every setParameter call

 protected:
  ComponentParam& slotFor(uint32 key);
  // What setParameter does once the host has agreed to it.
  MCErr recordParameter(uint32 key, const void* value, int32 flag);
  void releaseReferences() override { params.clear(); }
};

// "nmap": the tangent-space normal of its texture "TMap" ((0, 0, 1) without
// pixels).
class NormalMapNode : public ComponentNode {
 public:
  NormalMapNode() : ComponentNode(pbrcontract::codes::kNormalMap) {}
  uint32 getOutputKinds() override { return outputkind::kVector; }
  MCErr sampleVector(TVector3& v, void* context) override;
};

// "stuv": its inner shader "shch", in every respect.
class UVShaderNode : public ComponentNode {
 public:
  UVShaderNode() : ComponentNode(pbrcontract::codes::kUVWrapper) {}
  IHostShaderNode* inner() const { return paramNode(pbrcontract::params::kWrapped); }
  MCErr doShade(ShadingResult& result, ShadingInput& input, void* extra) override;
  uint32 getOutputKinds() override;
  MCErr sampleValue(real32& v, bool& aux, void* context) override;
  MCErr sampleColor(TColorRGBA& c, bool& aux, void* context) override;
  MCErr sampleVector(TVector3& v, void* context) override;
};

// "tran": its weight "Sh00" as a value (default 0) and its colour "Sh01"
// (white when "useA" is set or there is none) as a colour.
class TransparencyNode : public ComponentNode {
 public:
  TransparencyNode() : ComponentNode(fourCC("tran")) {}
  uint32 getOutputKinds() override { return outputkind::kValue | outputkind::kColor; }
  MCErr sampleValue(real32& v, bool& aux, void* context) override;
  MCErr sampleColor(TColorRGBA& c, bool& aux, void* context) override;
};

// "IORS": its index "IORV" (default 1) as a value.
class RefractionIndexNode : public ComponentNode {
 public:
  RefractionIndexNode() : ComponentNode(fourCC("IORS")) {}
  uint32 getOutputKinds() override { return outputkind::kValue; }
  MCErr sampleValue(real32& v, bool& aux, void* context) override;
};

// The host's own component of class code `code`, or null for a code the host
// does not make.
TMCCountedPtr<ComponentNode> makeHostComponent(uint32 code);

}  // namespace host
