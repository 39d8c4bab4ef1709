/*
 * Reads an input node as a number or a colour, converting when the node offers only the other
 * kind, and merges the shading flags of several nodes. The kind asked for is preferred, and a
 * missing node or one offering neither kind gives the fallback.
 */
#include "shaders/TInputShader.h"

namespace pbr {

float sampleInputValue(IHostShaderNode* node, float fallback, void* nodeContext) {
  if (!node) return fallback;
  const uint32 kinds = node->getOutputKinds();
  bool auxiliary = false;
  if (kinds & outputkind::kValue) {
    // Starts as the fallback because the call's error code is ignored: a node that writes nothing
    // still yields a defined value.
    real32 value = fallback;
    node->sampleValue(value, auxiliary, nodeContext);
    return value;
  }
  if (kinds & outputkind::kColor) {
    TColorRGBA color{};
    node->sampleColor(color, auxiliary, nodeContext);
    return colorLevel(color);
  }
  return fallback;
}

TColorRGBA sampleInputColor(IHostShaderNode* node, const TColorRGBA& fallback, void* nodeContext) {
  TColorRGBA color = fallback;
  if (!node) return color;
  const uint32 kinds = node->getOutputKinds();
  bool auxiliary = false;
  if (kinds & outputkind::kColor) {
    node->sampleColor(color, auxiliary, nodeContext);
  } else if (kinds & outputkind::kValue) {
    real32 value = 0.0f;
    node->sampleValue(value, auxiliary, nodeContext);
    color = {value, value, value, 1.0f};
  }
  return color;
}

void mergeInputFlags(ShadingFlags& flags, IHostShaderNode* const* nodes, size_t count) {
  for (size_t k = 0; k < count; ++k) {
    if (!nodes[k]) continue;
    // These are the neutral values for the OR and AND below, so a node that leaves them untouched
    // changes nothing.
    ShadingFlags scratch{0x0000, 0xFFFF};
    nodes[k]->getShadingFlags(scratch);
    flags.first = static_cast<uint16>(flags.first | scratch.first);
    flags.second = static_cast<uint16>(flags.second & scratch.second);
  }
}

}  // namespace pbr
