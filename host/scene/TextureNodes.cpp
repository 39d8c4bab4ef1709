/*
 * Records what is loaded into a host texture and samples its decoded pixels for the texture map
 * node. Loading stores the path, type code and options but fills no `pixels`, and sampling fails
 * without them. Both sample methods of the node pass their shading context to sampleTextureAt,
 * which takes footprint and filter from the surface frame behind it.
 */
#include "scene/TextureNodes.h"

#include <algorithm>
#include <cmath>

#include "core/FaultPlan.h"
#include "files/HostFiles.h"

namespace host {

MCErr HostTexture::loadFromFile(IHostFileObject* file, uint32 typeCode, int32 options) {
  if (refused(CallKind::File, "loadFromFile")) return mcerr::kOutOfMemory;
  // The cast answers null for a null `file` as well as for another implementation, so both are
  // turned down before any field changes.
  const auto* hostFile = dynamic_cast<const HostFileObject*>(file);
  if (!hostFile) return mcerr::kNotCarriedOut;
  path = hostFile->pathText();
  loadedType = typeCode;
  loadOptions = options;
  loaded = true;
  return mcerr::kNoErr;
}

MCErr HostTexture::setTextureParams(const TextureParamRecord* record) {
  if (refused(CallKind::Component, "setTextureParams")) return mcerr::kOutOfMemory;
  if (!record) return mcerr::kNotCarriedOut;
  params = *record;
  hasParams = true;
  return mcerr::kNoErr;
}

NodeRecord textureRecord(HostTexture* texture) {
  NodeRecord r;
  if (!texture) return r;
  r.form = NodeRecord::Form::Texture;
  r.path = texture->path;
  r.invert = texture->invert();
  r.texture = texture;
  return r;
}

bool sampleTextureAt(const HostTexture* texture, void* context, bool asColor, TColorRGBA& out) {
  if (!texture || !texture->pixels) return false;
  const auto* input = static_cast<const ShadingInput*>(context);
  const auto* frame = input ? static_cast<const SurfaceFrame*>(input->hostData) : nullptr;
  if (frame) {
    // The footprint is a fraction of the image: 0.01 by 0.01 on 512 by 256 pixels gives 5.12 and
    // 2.56 texels, and the larger, 5.12, counts.
    const real32 texels = std::max(frame->footprintU * static_cast<real32>(texture->pixels->width()),
                                   frame->footprintV * static_cast<real32>(texture->pixels->height()));
    // Keeps the maximum over the frame's samples; a non-finite value counts as 0, or infinity
    // would stay the maximum for good.
    frame->texelsRead = std::max(frame->texelsRead, std::isfinite(texels) ? texels : 0.0f);
  }
  // Without a shading input the sample is at (0, 0); without a frame it is bilinear with no
  // footprint.
  out = sampleTexture(*texture->pixels, input ? input->u : 0.0f, input ? input->v : 0.0f,
                      frame ? frame->footprintU : 0.0f, frame ? frame->footprintV : 0.0f, asColor, texture->invert(),
                      !frame                                               ? TextureFilter::Bilinear
                      : frame->filter == SurfaceFrame::Filter::Smooth  ? TextureFilter::Smooth
                      : frame->filter == SurfaceFrame::Filter::Nearest ? TextureFilter::Nearest
                                                                       : TextureFilter::Bilinear);
  return true;
}

TextureMapNode::TextureMapNode(HostTexture* t, const MappingRecord& m)
    : TNode("texture map node"), texture(t), mapping(m) {}

// Offers nothing without pixels, in step with the sample methods, which then answer
// kNotImplemented.
uint32 TextureMapNode::getOutputKinds() {
  return texture && texture->pixels ? outputkind::kColor | outputkind::kValue : 0u;
}

// Reads the image without sRGB decoding and reduces the colour to one level; `v` is written only
// on success.
MCErr TextureMapNode::sampleValue(real32& v, bool&, void* context) {
  if (refused(CallKind::Node, "sampleValue")) return mcerr::kOutOfMemory;
  TColorRGBA c{};
  if (!sampleTextureAt(texture.get(), context, false, c)) return mcerr::kNotImplemented;
  v = hostColorLevel(c);
  return mcerr::kNoErr;
}

MCErr TextureMapNode::sampleColor(TColorRGBA& c, bool&, void* context) {
  if (refused(CallKind::Node, "sampleColor")) return mcerr::kOutOfMemory;
  return sampleTextureAt(texture.get(), context, true, c) ? mcerr::kNoErr : mcerr::kNotImplemented;
}

NodeRecord TextureMapNode::record() const { return textureRecord(texture.get()); }

}  // namespace host
