/*
 * Answers a sample by asking both operands for theirs and combining the two. The operation is
 * chosen by testing for "smin" alone, so any other code multiplies. A refused call returns its
 * error before the output is written.
 */
#include "scene/OperatorNode.h"

#include "core/FaultPlan.h"

namespace host {

uint32 OperatorNode::getOutputKinds() {
  const uint32 kinds = (first ? first->getOutputKinds() : 0u) | (second ? second->getOutputKinds() : 0u);
  // A colour operand makes the node yield values too; operands that give only vectors leave no
  // kind at all.
  if (kinds & outputkind::kColor) return outputkind::kColor | outputkind::kValue;
  return kinds & outputkind::kValue;
}

MCErr OperatorNode::sampleValue(real32& v, bool&, void* context) {
  if (refused(CallKind::Node, "sampleValue")) return mcerr::kOutOfMemory;
  const bool difference = op == fourCC("smin");
  const real32 unit = difference ? 0.0f : 1.0f;
  const real32 a = sampleNodeValue(first.get(), unit, context);
  const real32 b = sampleNodeValue(second.get(), unit, context);
  v = difference ? a - b : a * b;
  return mcerr::kNoErr;
}

MCErr OperatorNode::sampleColor(TColorRGBA& c, bool&, void* context) {
  if (refused(CallKind::Node, "sampleColor")) return mcerr::kOutOfMemory;
  const bool difference = op == fourCC("smin");
  const real32 unit = difference ? 0.0f : 1.0f;
  const TColorRGBA a = sampleNodeColor(first.get(), {unit, unit, unit, 1.0f}, context);
  const TColorRGBA b = sampleNodeColor(second.get(), {unit, unit, unit, 1.0f}, context);
  // A difference keeps the first operand's alpha, a product multiplies both: alphas of 0.5 and 0.5
  // give 0.5 or 0.25.
  c = difference ? TColorRGBA{a.r - b.r, a.g - b.g, a.b - b.b, a.a}
                 : TColorRGBA{a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
  return mcerr::kNoErr;
}

NodeRecord OperatorNode::record() const {
  NodeRecord r;
  r.form = NodeRecord::Form::Operator;
  r.code = codeText(op);
  r.children.reserve(2);
  r.children.push_back(recordNode(first.get()));
  r.children.push_back(recordNode(second.get()));
  return r;
}

}  // namespace host
