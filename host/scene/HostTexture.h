// The host's texture class: records the file it was loaded from and the
// parameter record it was given, and holds the file's pixels once a preview
// has decoded them.
#pragma once

#include <memory>
#include <string>

#include "core/HostObject.h"
#include "scene/NodeRecord.h"
#include "scene/TextureImage.h"

namespace host {

class HostTexture : public THostObject<IHostTexture> {
 public:
  HostTexture() : THostObject("texture") {}
  MCErr loadFromFile(IHostFileObject* file, uint32 typeCode, int32 options) override;
  MCErr setTextureParams(const TextureParamRecord* params) override;

  bool invert() const { return hasParams && params.bytes[11] == 1; }

  std::string path;  // the text set on the file object, unchanged
  uint32 loadedType = 0;
  int32 loadOptions = -1;
  bool loaded = false;
  bool hasParams = false;
  TextureParamRecord params{};
  std::shared_ptr<const TextureImage> pixels;  // set before rendering, then only read
};

// A texture as a node record (Empty for null).
NodeRecord textureRecord(HostTexture* texture);

}  // namespace host
