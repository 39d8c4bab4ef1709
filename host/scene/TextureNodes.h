// The texture map node: samples the image of its texture at the shading
// input's (u, v); without decoded pixels (never loaded for a preview, or not
// decodable) it yields nothing.
#pragma once

#include "scene/HostNode.h"
#include "scene/HostTexture.h"

namespace host {

class TextureMapNode : public TNode<> {
 public:
  TextureMapNode(HostTexture* texture, const MappingRecord& mapping);
  uint32 getOutputKinds() override;
  MCErr sampleValue(real32& v, bool& aux, void* context) override;
  MCErr sampleColor(TColorRGBA& c, bool& aux, void* context) override;
  NodeRecord record() const override;
  TMCCountedPtr<HostTexture> texture;
  MappingRecord mapping;

 protected:
  void releaseReferences() override { texture.reset(); }
};

// The pixels of `texture` at the shading input handed as the node context
// (a colour decoded from sRGB when `asColor`); false without pixels.
bool sampleTextureAt(const HostTexture* texture, void* context, bool asColor, TColorRGBA& out);

}  // namespace host
