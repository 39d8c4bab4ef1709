// "smul" multiplies its operands, "smin" takes the second from the first,
// as values or per colour channel; an operand that is empty or yields
// nothing leaves the other as it is (it counts as 1 in a product, 0 in a
// difference).
#pragma once

#include "scene/HostNode.h"

namespace host {

class OperatorNode : public TNode<> {
 public:
  OperatorNode(uint32 opCode, IHostShaderNode* a, IHostShaderNode* b)
      : TNode("operator node"), op(opCode), first(a), second(b) {}
  uint32 getOutputKinds() override;
  MCErr sampleValue(real32& v, bool& aux, void* context) override;
  MCErr sampleColor(TColorRGBA& c, bool& aux, void* context) override;
  NodeRecord record() const override;
  const uint32 op;
  TMCCountedPtr<IHostShaderNode> first;
  TMCCountedPtr<IHostShaderNode> second;

 protected:
  void releaseReferences() override {
    first.reset();
    second.reset();
  }
};

}  // namespace host
