// Nodes that yield what they were given: the value and colour nodes the
// module asks for, and the tests' probe.
#pragma once

#include <optional>

#include "core/FaultPlan.h"
#include "scene/HostNode.h"

namespace host {

class ValueNode : public TNode<> {
 public:
  explicit ValueNode(real32 v) : TNode("value node"), value(v) {}
  uint32 getOutputKinds() override { return outputkind::kValue; }
  MCErr sampleValue(real32& v, bool&, void*) override {
    if (refused(CallKind::Node, "sampleValue")) return mcerr::kOutOfMemory;
    v = value;
    return mcerr::kNoErr;
  }
  NodeRecord record() const override;
  const real32 value;
};

class ColorNode : public TNode<> {
 public:
  ColorNode(real32 r, real32 g, real32 b) : TNode("colour node"), color{r, g, b} {}
  uint32 getOutputKinds() override { return outputkind::kColor; }
  MCErr sampleColor(TColorRGBA& c, bool&, void*) override {
    if (refused(CallKind::Node, "sampleColor")) return mcerr::kOutOfMemory;
    c = {color.r, color.g, color.b, 1.0f};
    return mcerr::kNoErr;
  }
  NodeRecord record() const override;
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
  NodeRecord record() const override;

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

}  // namespace host
