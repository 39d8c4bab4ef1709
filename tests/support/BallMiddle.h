// The shading input at the middle of the material ball, as the preview's
// renderer hands it to a tree: normal and position along +z, texture
// coordinates (0.5, 0.5), the point's frame (tangent +x, bitangent +y) as
// the host's data. For the preview tests and the preview benchmark.
#pragma once

#include "scene/HostNode.h"

namespace preview_test {

inline ShadingInput middleOfBall(host::SurfaceFrame& frame) {
  frame.tangent = {1, 0, 0};
  frame.bitangent = {0, 1, 0};
  ShadingInput input{};
  input.position = {0, 0, 1};
  input.normal = {0, 0, 1};
  input.u = input.v = 0.5f;
  input.hostData = &frame;
  return input;
}

}  // namespace preview_test
