/*
 * Keeps the settings of shader components by key and answers sampling calls from them. A setting
 * arrives as an untyped pointer, and its key alone decides what that pointer is read as. Sampling
 * looks the key up again on each call, so a changed setting shows at the next one, and a missing
 * one ends in a default or an error code. Setting and sampling both ask refused first and return
 * kOutOfMemory before they touch a record or an output.
 */
#include "scene/ComponentNodes.h"
#include "PBRContract.h"

#include "core/FaultPlan.h"
#include "scene/TextureNodes.h"

namespace host {

namespace {
// These three tests decide how recordParameter reads the caller's pointer; a key that passes none
// of them is read as a node pointer. A new key of another type needs a test here and a branch
// there.
bool isTextureKey(uint32 key) { return key == fourCC("TMap"); }
bool isNumberKey(uint32 key) { return key == fourCC("IORV"); }
bool isFlagKey(uint32 key) { return key == fourCC("useA"); }
}  // namespace

// Finds the entry for a key or appends one, so a key has at most one entry and setting it again
// keeps its place. The reference lasts until the next append, which may move the vector's storage.
ComponentParam& ComponentNode::slotFor(uint32 key) {
  for (ComponentParam& p : params)
    if (p.key == key) return p;
  params.push_back(ComponentParam{});
  params.back().key = key;
  return params.back();
}

const ComponentParam* ComponentNode::param(uint32 key) const {
  for (const ComponentParam& p : params)
    if (p.key == key) return &p;
  return nullptr;
}

IHostShaderNode* ComponentNode::paramNode(uint32 key) const {
  const ComponentParam* p = param(key);
  return p && p->kind == ComponentParam::Kind::Node ? p->node.get() : nullptr;
}

MCErr ComponentNode::setParameter(uint32 key, const void* value, int32 flag) {
  if (refused(CallKind::Component, "setParameter")) return mcerr::kOutOfMemory;
  return recordParameter(key, value, flag);
}

// Nothing is recorded for a null value: an earlier setting of the key stays and no flag is added.
// Otherwise the flag is appended even when the key was set before, so setFlags can grow longer
// than params.
MCErr ComponentNode::recordParameter(uint32 key, const void* value, int32 flag) {
  if (!value) return mcerr::kNotCarriedOut;
  setFlags.push_back(flag);
  ComponentParam& p = slotFor(key);
  p.node.reset();
  p.texture.reset();
  if (isTextureKey(key)) {
    p.kind = ComponentParam::Kind::Texture;
    IHostTexture* texture = *static_cast<IHostTexture* const*>(value);
    // The cast gives null for a texture that is not a HostTexture; the entry then still has kind
    // Texture, with no texture in it.
    p.texture = TMCCountedPtr<HostTexture>(dynamic_cast<HostTexture*>(texture));
  } else if (isNumberKey(key)) {
    p.kind = ComponentParam::Kind::Number;
    p.number = *static_cast<const real32*>(value);
  } else if (isFlagKey(key)) {
    p.kind = ComponentParam::Kind::Number;
    // One byte is read here, not four as for a number; any nonzero byte counts as set where the
    // flag is used.
    p.number = *static_cast<const uint8*>(value);
  } else {
    p.kind = ComponentParam::Kind::Node;
    p.node = TMCCountedPtr<IHostShaderNode>(*static_cast<IHostShaderNode* const*>(value));
  }
  return mcerr::kNoErr;
}

MCErr ComponentNode::sampleVector(TVector3& v, void*) {
  if (refused(CallKind::Node, "sampleVector")) return mcerr::kOutOfMemory;
  v = {0, 0, 1};
  return mcerr::kNoErr;
}

// Children follow params, in the order the keys were first set. Each case pushes exactly one
// child, which is why the key can be written to back() after the switch.
NodeRecord ComponentNode::record() const {
  NodeRecord r;
  r.form = NodeRecord::Form::Component;
  r.code = codeText(code);
  r.children.reserve(params.size());
  for (const ComponentParam& p : params) {
    switch (p.kind) {
      case ComponentParam::Kind::Node: r.children.push_back(recordNode(p.node.get())); break;
      case ComponentParam::Kind::Texture: r.children.push_back(textureRecord(p.texture.get())); break;
      case ComponentParam::Kind::Number: r.children.push_back(numberRecord(p.number)); break;
    }
    r.children.back().key = codeText(p.key);
  }
  return r;
}

// ---------------------------------------------------------------- nmap

MCErr NormalMapNode::sampleVector(TVector3& v, void* context) {
  if (refused(CallKind::Node, "sampleVector")) return mcerr::kOutOfMemory;
  v = {0, 0, 1};
  // The texture holds a tangent-space normal, each component from -1 to 1.
  const ComponentParam* map = param(fourCC("TMap"));
  // The up vector set above stays when there is no texture or sampling it fails. A texel of (0.5,
  // 0.5, 1) also gives (0, 0, 1). The result is not normalized.
  TColorRGBA c{};
  if (map && map->kind == ComponentParam::Kind::Texture && sampleTextureAt(map->texture.get(), context, false, c))
    v = {2.0f * c.r - 1.0f, 2.0f * c.g - 1.0f, 2.0f * c.b - 1.0f};
  return mcerr::kNoErr;
}

// ---------------------------------------------------------------- stuv

// Asking the inner shader is the host's own call.
MCErr UVShaderNode::doShade(ShadingResult& result, ShadingInput& input, void* extra) {
  if (refused(CallKind::Node, "doShade")) return mcerr::kOutOfMemory;
  // The guard is made after refused has been asked and lasts until the inner call has returned, so
  // it covers that call alone. The sampling methods below keep the same order.
  const OwnCalls own;
  IHostShaderNode* shader = inner();
  return shader ? shader->doShade(result, input, extra) : mcerr::kNotImplemented;
}

uint32 UVShaderNode::getOutputKinds() {
  IHostShaderNode* shader = inner();
  return shader ? shader->getOutputKinds() : 0;
}

// Without an inner shader v and aux are left as they came, so the caller has to look at the
// returned code before using them.
MCErr UVShaderNode::sampleValue(real32& v, bool& aux, void* context) {
  if (refused(CallKind::Node, "sampleValue")) return mcerr::kOutOfMemory;
  const OwnCalls own;
  IHostShaderNode* shader = inner();
  return shader ? shader->sampleValue(v, aux, context) : mcerr::kNotImplemented;
}

MCErr UVShaderNode::sampleColor(TColorRGBA& c, bool& aux, void* context) {
  if (refused(CallKind::Node, "sampleColor")) return mcerr::kOutOfMemory;
  const OwnCalls own;
  IHostShaderNode* shader = inner();
  return shader ? shader->sampleColor(c, aux, context) : mcerr::kNotImplemented;
}

// Replaces the base class's up vector: without an inner shader this reports kNotImplemented and
// leaves v alone.
MCErr UVShaderNode::sampleVector(TVector3& v, void* context) {
  if (refused(CallKind::Node, "sampleVector")) return mcerr::kOutOfMemory;
  const OwnCalls own;
  IHostShaderNode* shader = inner();
  return shader ? shader->sampleVector(v, context) : mcerr::kNotImplemented;
}

// ---------------------------------------------------------------- tran

MCErr TransparencyNode::sampleValue(real32& v, bool&, void* context) {
  if (refused(CallKind::Node, "sampleValue")) return mcerr::kOutOfMemory;
  v = sampleNodeValue(paramNode(pbrcontract::params::kInput0), 0.0f, context);
  return mcerr::kNoErr;
}

MCErr TransparencyNode::sampleColor(TColorRGBA& c, bool&, void* context) {
  if (refused(CallKind::Node, "sampleColor")) return mcerr::kOutOfMemory;
  const ComponentParam* useAll = param(fourCC("useA"));
  // A set flag wins over the colour node: with "useA" at 1 the result is white and the node is not
  // sampled.
  const bool untinted = useAll && useAll->kind == ComponentParam::Kind::Number && useAll->number != 0;
  c = untinted ? TColorRGBA{1, 1, 1, 1} : sampleNodeColor(paramNode(pbrcontract::params::kInput1), {1, 1, 1, 1}, context);
  return mcerr::kNoErr;
}

// ---------------------------------------------------------------- IORS

MCErr RefractionIndexNode::sampleValue(real32& v, bool&, void*) {
  if (refused(CallKind::Node, "sampleValue")) return mcerr::kOutOfMemory;
  const ComponentParam* index = param(fourCC("IORV"));
  // The number was widened from 32 bits when recorded, so narrowing it gives back the same value.
  v = index && index->kind == ComponentParam::Kind::Number ? static_cast<real32>(index->number) : 1.0f;
  return mcerr::kNoErr;
}

// ---------------------------------------------------------------- the host's components

namespace {
template <class T>
TMCCountedPtr<ComponentNode> make() {
  // The temporary pointer from makeHostObject lives until the returned one has been built, so the
  // object is held throughout.
  return TMCCountedPtr<ComponentNode>(makeHostObject<T>().get());
}
}  // namespace

TMCCountedPtr<ComponentNode> makeHostComponent(uint32 code) {
  if (code == pbrcontract::codes::kNormalMap) return make<NormalMapNode>();
  if (code == pbrcontract::codes::kUVWrapper) return make<UVShaderNode>();
  if (code == fourCC("tran")) return make<TransparencyNode>();
  if (code == fourCC("IORS")) return make<RefractionIndexNode>();
  return {};
}

}  // namespace host
