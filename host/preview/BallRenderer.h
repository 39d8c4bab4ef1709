// Renders master shaders onto the material ball as the host's renderer
// would: for each pixel the camera ray meets the ball, the tree shades the
// point (filling the surface sample), the module's lighting shader lights it
// through computeLighting with the studio's lights, and the host adds what
// the surface reflects and lets through.
#pragma once

#include <functional>
#include <vector>

#include "scene/HostNodes.h"
#include "preview/MaterialBall.h"

namespace host::preview {

// Linear light of a square image, top row first.
struct LinearImage {
  int size = 0;
  std::vector<Vec3> pixels;
  Vec3 at(int x, int y) const { return pixels[static_cast<size_t>(y) * static_cast<size_t>(size) + static_cast<size_t>(x)]; }
};

// What shades one ball.
struct BallShader {
  IHostShaderNode* root = nullptr;  // asked to shade each point (may be null)
  I3DExShader* lighting = nullptr;  // the lighting model's computeLighting
};

// The ball shader of a master shader's tree: its root, and the module's
// lighting shader found at the root or inside "stuv" wrappers; `fallback`
// when the tree holds none.
BallShader ballShaderFor(IHostShaderNode* root, I3DExShader* fallback);

// The light of one lit point: the ambient term (which carries the glow) plus
// the diffuse and specular terms.
Vec3 composeLighting(const LightingResult& lit);

// The linear light of pixel (x, y) of a ball of `camera`'s size.
Vec3 shadeBallPixel(const BallShader& shader, const BallCamera& camera, int x, int y);

// Every ball at `size` x `size` pixels on `threads` threads (0: one per
// core). The work is cut into bands of rows; each band runs on a thread of
// its own, so that shaders drawing from a per-thread random generator (the
// metal normal) give the same image on every run and thread count.
std::vector<LinearImage> renderBalls(const std::vector<BallShader>& shaders, int size, unsigned threads);

// Runs task(i) for every i below `count` on up to `threads` threads (0: one
// per core), the calling thread among them; each i once.
void forEachTask(size_t count, unsigned threads, const std::function<void(size_t)>& task);

// The image for display: tone mapped, sRGB, three bytes per pixel.
std::vector<uint8> displayBytes(const LinearImage& image);

}  // namespace host::preview
