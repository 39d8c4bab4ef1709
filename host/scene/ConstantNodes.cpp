/*
 * Answers samples and records from stored constants. The probe asks the fault plan first, then
 * checks that the output was given, and only then counts and writes it. record() copies the same
 * stored fields into a Constant record.
 */
#include "scene/ConstantNodes.h"

namespace host {

NodeRecord ValueNode::record() const {
  NodeRecord r;
  r.form = NodeRecord::Form::Constant;
  r.value = value;
  return r;
}

NodeRecord ColorNode::record() const {
  NodeRecord r;
  r.form = NodeRecord::Form::Constant;
  r.color = color;
  return r;
}

uint32 ProbeNode::getOutputKinds() {
  // An output that was set adds its bit: a probe with a value and a vector but no colour answers
  // kValue | kVector.
  return (value ? outputkind::kValue : 0u) | (color ? outputkind::kColor : 0u) | (vector ? outputkind::kVector : 0u);
}
MCErr ProbeNode::sampleValue(real32& v, bool&, void*) {
  if (refused(CallKind::Node, "sampleValue")) return mcerr::kOutOfMemory;
  // An output not given is neither counted nor written.
  if (!value) return mcerr::kNotImplemented;
  if (countSamples) ++valueSamples;
  v = *value;
  return mcerr::kNoErr;
}
MCErr ProbeNode::sampleColor(TColorRGBA& c, bool&, void*) {
  if (refused(CallKind::Node, "sampleColor")) return mcerr::kOutOfMemory;
  if (!color) return mcerr::kNotImplemented;
  if (countSamples) ++colorSamples;
  c = {color->r, color->g, color->b, 1.0f};
  return mcerr::kNoErr;
}
MCErr ProbeNode::sampleVector(TVector3& v, void*) {
  if (refused(CallKind::Node, "sampleVector")) return mcerr::kOutOfMemory;
  if (!vector) return mcerr::kNotImplemented;
  if (countSamples) ++vectorSamples;
  v = *vector;
  return mcerr::kNoErr;
}
NodeRecord ProbeNode::record() const {
  NodeRecord r;
  r.form = NodeRecord::Form::Constant;
  r.value = value;
  r.color = color;
  r.vector = vector;
  return r;
}

}  // namespace host
