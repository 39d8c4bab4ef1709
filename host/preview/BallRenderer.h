// Renders master shaders onto the material ball as the host's renderer
// would: each pixel is the mean of several samples spread over it. Inside
// the ball the tree shades the pixel's middle once (filling the surface
// sample, its textures filtered over the whole pixel); each sample turns
// that surface sample to the normal where its own ray meets the ball, the
// module's lighting shader lights it through computeLighting with that
// sample's set of the studio's lights, and the host adds what the surface
// reflects of the environment and lets through. On the ball's outline many
// rays judge how much of the pixel the ball covers, and as many of those
// that meet it as a pixel has samples light the surface sample shaded once
// where the middle of them meets the ball.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "preview/BallShading.h"
#include "preview/MaterialBall.h"
#include "preview/Studio.h"

namespace host::preview {

// Linear light of a square image, top row first.
struct LinearImage {
  int size = 0;
  std::vector<Vec3> pixels;
  size_t nonFinite = 0;  // samples whose lighting was not finite (drawn in kMissingMagenta)
  Vec3 at(int x, int y) const { return pixels[static_cast<size_t>(y) * static_cast<size_t>(size) + static_cast<size_t>(x)]; }
};

// One sample, shaded where `ray` meets the ball: what it sees, lit by the
// studio's lights of sample `k`, from the same steps as the renderer's
// samples (which share a pixel's shading and turn its normal to their
// own). `footprint` is the sample's width on the image plane at distance
// 1. `nonFinite` is set when the light was not a number (the sample is
// then kMissingMagenta).
Vec3 shadeBallSample(const BallShader& shader, const Studio& studio, const Ray& ray, int k, float footprint,
                     bool& nonFinite);

// Where sample k of `count` lies in its pixel, 0..1 from the top left: a
// single sample in the middle, more one in each column of `count`, their
// rows spread by the radical inverse of k (Hammersley points).
void samplePosition(int k, int count, float& x, float& y);
// The samples that judge the ball's cover of a pixel on its outline, for
// `samples` elsewhere: the most a pixel takes, so that the outline is
// blended however few the samples inside are (`samples` of them that meet
// the ball are shaded).
int outlineSamples(int samples);

// Every ball at `size` x `size` pixels in `studio` on `threads` threads (0:
// as many as the process may use). The work is cut into bands of rows dealt out in turn to a
// fixed set of threads, so that a shader drawing from a per-thread random
// generator (the metal normal) gives the same image on every run with the
// same number of threads. False with a reason when a thread cannot be
// started.
bool renderBalls(const std::vector<BallShader>& shaders, const Studio& studio, int size, unsigned threads,
                 std::vector<LinearImage>& images, std::string& problem);

// Runs task(i) for every i below `count` on up to `threads` threads (0: as
// many as the process may use) started for the call, each taking every threads-th i in order.
// False with a reason when a thread cannot be started (the tasks of the
// threads that did start are done).
bool forEachTask(size_t count, unsigned threads, const std::function<void(size_t)>& task, std::string& problem);

// The image for display: tone mapped, sRGB, three bytes per pixel.
std::vector<uint8> displayBytes(const LinearImage& image);

}  // namespace host::preview
