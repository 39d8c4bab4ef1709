// What every shader node the host makes for the module shares: it can say
// what it was made from (its record, so that the tree the module asked for
// can be printed, walked and asserted), it samples its inputs as the host's
// renderer does, and it can be duplicated.
#pragma once

#include <string>

#include "core/FaultPlan.h"
#include "core/HostJson.h"
#include "core/HostObject.h"
#include "scene/NodeRecord.h"

namespace host {

// What every host node can say about itself: what it was made from, with
// the records of the nodes it holds (see NodeRecord.h).
class DescribedNode {
 public:
  virtual NodeRecord record() const = 0;

 protected:
  ~DescribedNode() = default;
};

// The record of a live tree (Empty for null, Foreign for a node the host
// did not make).
NodeRecord recordNode(IHostShaderNode* node);
// A node as printed: null for an empty reference (nodeJson of its record).
Json describeNode(IHostShaderNode* node);
std::string codeText(uint32 code);

// What the host's renderer hands its own nodes behind ShadingInput::hostData:
// the tangent frame of the shaded point (unit vectors along +u and +v), the
// extent of the shaded sample in texture coordinates (0: a point), by which
// textures are filtered, and how far one unit of u and of v lies on the
// surface (0: not known), by which bump slopes are measured; and how
// textures are read between their pixels: bilinear, smooth (a bump's height,
// whose slope must not step from pixel to pixel of the texture) or from the
// nearest pixel alone. The host's texture nodes leave in `texelsRead` the
// widest extent they were read over, in pixels of the texture's full size
// (left as it was when no texture is read), so that the one reading can
// tell a texture magnified under the sample from one finer than it.
struct SurfaceFrame {
  TVector3 tangent;
  TVector3 bitangent;
  real32 footprintU = 0;
  real32 footprintV = 0;
  real32 lengthOfU = 0;
  real32 lengthOfV = 0;
  enum class Filter : uint8 { Bilinear, Smooth, Nearest } filter = Filter::Bilinear;
  mutable real32 texelsRead = -1;
};

// The host's readings of an input node (its own calls: neither counted nor
// refused by the fault plan), with the node context handed on: a
// value (a colour counts as 0.1 red + 0.6 green + 0.3 blue), a colour (a
// value v as grey (v, v, v, 1)) or a vector. An empty node, or one that
// yields none of these, gives `fallback`; sampleNodeVector then answers
// false.
real32 sampleNodeValue(IHostShaderNode* node, real32 fallback, void* context);
TColorRGBA sampleNodeColor(IHostShaderNode* node, const TColorRGBA& fallback, void* context);
bool sampleNodeVector(IHostShaderNode* node, TVector3& vector, void* context);
// The host's colour level of a sampled colour (0.1 r + 0.6 g + 0.3 b).
real32 hostColorLevel(const TColorRGBA& c);

// Shared behaviour of the host's nodes; sampling answers what the node
// yields, as the host's renderer evaluates the tree. Sampling only reads the
// tree, so render threads share it.
template <class... Extra>
class TNode : public THostObject<IHostShaderNode, Extra...>, public DescribedNode {
 public:
  explicit TNode(const char* kind) : THostObject<IHostShaderNode, Extra...>(kind) {}
  MCErr getShadingFlags(ShadingFlags&) override {
    return refused(CallKind::Node, "getShadingFlags") ? mcerr::kOutOfMemory : mcerr::kNoErr;
  }
  MCErr doShade(ShadingResult&, ShadingInput&, void*) override { return mcerr::kNotImplemented; }
  uint32 getOutputKinds() override { return 0; }
  MCErr sampleValue(real32&, bool&, void*) override { return mcerr::kNotImplemented; }
  MCErr sampleColor(TColorRGBA&, bool&, void*) override { return mcerr::kNotImplemented; }
  MCErr sampleVector(TVector3&, void*) override { return mcerr::kNotImplemented; }
  MCErr duplicate(IHostShaderNode** out, int32 flag) override;
};

// What `duplicate` hands out: a node that yields what its original yields.
class DuplicateNode : public TNode<> {
 public:
  explicit DuplicateNode(IHostShaderNode* of) : TNode("duplicate node"), original(of) {}
  uint32 getOutputKinds() override { return original ? original->getOutputKinds() : 0; }
  // Asking the original is the host's own call.
  MCErr sampleValue(real32& v, bool& aux, void* c) override {
    if (refused(CallKind::Node, "sampleValue")) return mcerr::kOutOfMemory;
    const OwnCalls own;
    return original ? original->sampleValue(v, aux, c) : mcerr::kNotImplemented;
  }
  MCErr sampleColor(TColorRGBA& v, bool& aux, void* c) override {
    if (refused(CallKind::Node, "sampleColor")) return mcerr::kOutOfMemory;
    const OwnCalls own;
    return original ? original->sampleColor(v, aux, c) : mcerr::kNotImplemented;
  }
  MCErr sampleVector(TVector3& v, void* c) override {
    if (refused(CallKind::Node, "sampleVector")) return mcerr::kOutOfMemory;
    const OwnCalls own;
    return original ? original->sampleVector(v, c) : mcerr::kNotImplemented;
  }
  NodeRecord record() const override;
  TMCCountedPtr<IHostShaderNode> original;

 protected:
  void releaseReferences() override { original.reset(); }
};

}  // namespace host
