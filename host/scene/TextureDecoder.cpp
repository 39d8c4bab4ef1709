#include "scene/TextureDecoder.h"

#include <algorithm>
#include <iterator>
#include <set>

#include "files/HostFiles.h"
#include "scene/HostTexture.h"

namespace host::preview {

namespace {
// Depth first, in the order the tree is printed; a node shared by several
// parents is visited once.
void collectTextures(IHostShaderNode* node, std::set<IHostShaderNode*>& seen, std::vector<HostTexture*>& out) {
  if (!node || !seen.insert(node).second) return;
  if (auto* map = dynamic_cast<TextureMapNode*>(node)) {
    if (map->texture) out.push_back(map->texture.get());
  } else if (auto* op = dynamic_cast<OperatorNode*>(node)) {
    collectTextures(op->first.get(), seen, out);
    collectTextures(op->second.get(), seen, out);
  } else if (auto* dup = dynamic_cast<DuplicateNode*>(node)) {
    collectTextures(dup->original.get(), seen, out);
  } else if (auto* surface = dynamic_cast<SurfaceNode*>(node)) {
    for (auto& input : surface->inputs) collectTextures(input.get(), seen, out);
  } else if (auto* component = dynamic_cast<ComponentNode*>(node)) {
    for (const ComponentParam& p : component->params) {
      if (p.kind == ComponentParam::Kind::Texture && p.texture) out.push_back(p.texture.get());
      if (p.kind == ComponentParam::Kind::Node) collectTextures(p.node.get(), seen, out);
    }
  }
}
}  // namespace

const DecodedImage& TextureDecoder::decoded(const std::string& path) {
  const std::string key = normalPath(path);
  auto found = fByFile.find(key);
  if (found != fByFile.end()) return found->second;
  DecodedImage image = decodeImageFile(key);
  if (!image.image) fFailures.push_back({path, image.problem});
  else image.image = image.image->reducedTo(fMaxSide);
  return fByFile.emplace(key, std::move(image)).first->second;
}

std::vector<std::string> TextureDecoder::attach(IHostShaderNode* root) {
  std::set<IHostShaderNode*> seen;
  std::vector<HostTexture*> textures;
  collectTextures(root, seen, textures);
  std::vector<std::string> undecodable;
  for (HostTexture* texture : textures) {
    const DecodedImage& image = decoded(texture->path);
    texture->pixels = image.image;
    if (image.image) fAttached.push_back(texture);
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
  for (auto it = fByFile.begin(); it != fByFile.end();) it = it->second.image ? fByFile.erase(it) : std::next(it);
}

}  // namespace host::preview
