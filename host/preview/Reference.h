// The preview rendered by brute force, to measure the preview against: every
// texel of the probe is a directional light of its solid angle in every
// sample, each sample is shaded on its own, and nothing is drawn by
// importance. Slow by design.
#pragma once

#include <string>
#include <vector>

#include "preview/BallRenderer.h"

namespace host::preview {

// How finely the reference integrates. The lights are the texels of the
// probe's level at most `coarseWidth` across, and within some 20 to 45
// degrees of a sample's mirror direction (as far as a sharp lobe reaches), and
// where the probe is 50 times brighter than its mean (a sun), those of the
// level at most `fineWidth` across (the probe itself by default) in their
// place; within 2 degrees of the mirror direction each fine texel is cut
// into 8 x 8 lights with the probe's bilinear radiance (a mirror's lobe is
// far narrower than a texel). Each sample of a pixel places each light at its own point
// inside its texel (a texel's points over the samples stratified, each
// texel's pattern shifted by an offset of its own), and the samples of a
// pixel are stratified over it (at least 64 on the ball's outline), each
// shaded on its own with its textures filtered over its share of the pixel.
struct ReferenceQuality {
  int coarseWidth = 64;
  int fineWidth = 512;
  int samples = 16;
};

// Every ball at `size` x `size` pixels in `studio` (its environment, ambient
// light and backdrop; its own sampling is not used) on `threads` threads
// (0: as many as the process may use), as renderBalls does but by brute
// force. False with a reason when a thread cannot be started.
bool renderReference(const std::vector<BallShader>& shaders, const Studio& studio, int size, unsigned threads,
                     const ReferenceQuality& quality, std::vector<LinearImage>& images, std::string& problem);

// How far an image is from its reference, in sRGB codes of the displayed
// image, over the pixels wholly inside the ball. Each pixel counts with the
// largest difference of its three channels.
struct PreviewError {
  int pixels = 0;           // inside the ball
  double meanAbsolute = 0;  // the mean difference
  double percentile995 = 0; // the difference that 99.5% of the pixels stay within
  double worst = 0;
  // Pixels with a channel more than 40 codes above the median of the 5 x 5
  // pixels about it where the reference has none there.
  int fireflies = 0;
  // The largest difference of a channel's mean over the ball.
  double meanShift = 0;
};
PreviewError previewError(const LinearImage& image, const LinearImage& reference);

}  // namespace host::preview
