/*
 * Fills the textures of a node tree with pixels and takes them back. attach turns the tree into
 * records, gathers their textures and looks each path up through decoded, which keeps one entry
 * per normalised path, failed ones included. Pixels are shared between that map and the textures,
 * so releasePixels has to clear both before the memory can go. fAttached holds plain pointers, so
 * the textures given pixels must still exist when releasePixels runs.
 */
#include "scene/TextureDecoder.h"

#include <algorithm>
#include <iterator>

#include "files/HostFiles.h"
#include "scene/HostTexture.h"
#include "scene/NodeRecord.h"

namespace host {

namespace {
// Depth first, in the order the tree is printed.
void collectTextures(const NodeRecord& node, std::vector<HostTexture*>& out) {
  using F = NodeRecord::Form;
  switch (node.form) {
    case F::Texture:
      if (node.texture) out.push_back(node.texture);
      return;
    case F::Operator:
    case F::Duplicate:
    case F::Surface:
    case F::Component:
      for (const NodeRecord& child : node.children) collectTextures(child, out);
      return;
    case F::Empty:
    case F::Constant:
    case F::Number:
    case F::Foreign:
    case F::Unknown: return;
  }
}
}  // namespace

const DecodedImage& TextureDecoder::decoded(const std::string& path) {
  const std::string key = normalPath(path);
  auto found = fByFile.find(key);
  if (found != fByFile.end()) return found->second;
  DecodedImage image = decodeImageFile(key, fMaxBytes);
  // Reached once per key, since the entry stored below answers later calls even when its image is
  // null. That keeps fFailures free of repeats.
  if (!image.image) fFailures.push_back({path, image.problem});
  else image.image = image.image->reducedTo(fMaxSide);
  return fByFile.emplace(key, std::move(image)).first->second;
}

std::vector<std::string> TextureDecoder::attach(IHostShaderNode* root) {
  std::vector<HostTexture*> textures;
  collectTextures(recordNode(root), textures);
  std::vector<std::string> undecodable;
  for (HostTexture* texture : textures) {
    const DecodedImage& image = decoded(texture->path);
    texture->pixels = image.image;
    if (image.image) fAttached.push_back(texture);
    // Compared by the path as the texture spells it, so two spellings of one failed file are both
    // listed here, though fFailures gets a single entry.
    if (!image.image && std::find(undecodable.begin(), undecodable.end(), texture->path) == undecodable.end())
      undecodable.push_back(texture->path);
  }
  return undecodable;
}

size_t TextureDecoder::pixelBytes() const {
  size_t bytes = 0;
  for (const auto& [path, image] : fByFile)
    if (image.image) bytes += image.image->byteSize();
  return bytes;
}

void TextureDecoder::releasePixels() {
  for (HostTexture* texture : fAttached) texture->pixels.reset();
  fAttached.clear();
  // Failed entries stay, so a later attach neither retries those files nor reports them to
  // fFailures again.
  for (auto it = fByFile.begin(); it != fByFile.end();) it = it->second.image ? fByFile.erase(it) : std::next(it);
}

}  // namespace host
