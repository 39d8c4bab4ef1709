// The images a preview samples: each texture of a tree gets the pixels of
// the file it was loaded from, decoded once per file.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "scene/HostNodes.h"
#include "scene/ImageFiles.h"

namespace host {

class TextureDecoder {
 public:
  struct Failure {
    std::string path;  // as the texture was loaded from it
    std::string problem;
  };

  // Images with a side above `maxSide` are reduced to it as they are
  // decoded (the larger pixels are never kept).
  // `maxBytes`: what the decoded pixels of one image may take.
  explicit TextureDecoder(int maxSide = kMaxImageSide, size_t maxBytes = kMaxDecodedBytes)
      : fMaxSide(maxSide), fMaxBytes(maxBytes) {}

  // Gives every texture in the tree under `root` its pixels and answers the
  // paths of its textures that could not be decoded, once each, in the
  // order met.
  std::vector<std::string> attach(IHostShaderNode* root);
  // The memory of the pixels decoded and not yet released.
  size_t pixelBytes() const;
  // Every file that could not be decoded, once, in the order met.
  const std::vector<Failure>& failures() const { return fFailures; }
  // Takes the pixels from every texture given some since the last call, and
  // forgets them: a tree attached later decodes its files again.
  void releasePixels();

 private:
  const DecodedImage& decoded(const std::string& path);

  int fMaxSide;
  size_t fMaxBytes;
  std::map<std::string, DecodedImage> fByFile;  // by lexically normal path; failures stay
  std::vector<Failure> fFailures;
  std::vector<HostTexture*> fAttached;
};

}  // namespace host
