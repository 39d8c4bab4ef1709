#include "scene/ConstantNodes.h"

namespace host {

Json ValueNode::describe() const {
  Json j = Json::object();
  j.set("value", Json::number(value));
  return j;
}

Json ColorNode::describe() const {
  Json j = Json::object();
  j.set("color", color3(color));
  return j;
}

uint32 ProbeNode::getOutputKinds() {
  return (value ? outputkind::kValue : 0u) | (color ? outputkind::kColor : 0u) | (vector ? outputkind::kVector : 0u);
}
MCErr ProbeNode::sampleValue(real32& v, bool&, void*) {
  if (!value) return mcerr::kNotImplemented;
  if (countSamples) ++valueSamples;
  v = *value;
  return mcerr::kNoErr;
}
MCErr ProbeNode::sampleColor(TColorRGBA& c, bool&, void*) {
  if (!color) return mcerr::kNotImplemented;
  if (countSamples) ++colorSamples;
  c = {color->r, color->g, color->b, 1.0f};
  return mcerr::kNoErr;
}
MCErr ProbeNode::sampleVector(TVector3& v, void*) {
  if (!vector) return mcerr::kNotImplemented;
  if (countSamples) ++vectorSamples;
  v = *vector;
  return mcerr::kNoErr;
}
Json ProbeNode::describe() const {
  Json j = Json::object();
  if (value) j.set("value", Json::number(*value));
  if (color) j.set("color", color3(*color));
  if (vector) j.set("vector", color3({vector->x, vector->y, vector->z}));
  return j;
}

}  // namespace host
