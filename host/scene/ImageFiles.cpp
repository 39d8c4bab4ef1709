// The one place the image libraries' implementations are compiled.
#include "scene/ImageFiles.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "core/Utf8Paths.h"

#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_TGA
#define STBI_ONLY_BMP
#define STBI_ONLY_HDR
#define STBI_MAX_DIMENSIONS 16384
#define STBI_WINDOWS_UTF8
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

#define STBIW_WINDOWS_UTF8
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

static_assert(STBI_MAX_DIMENSIONS == host::kMaxImageSide);

namespace host {

namespace {
std::string reason(const char* what) {
  const char* detail = stbi_failure_reason();
  return detail ? std::string(what) + " (" + detail + ")" : std::string(what);
}
}  // namespace

DecodedImage decodeImageFile(const std::string& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(fileSystemPath(path), ec)) return {nullptr, "not a file"};
  int width = 0, height = 0, channels = 0;
  if (!stbi_info(path.c_str(), &width, &height, &channels)) return {nullptr, reason("not an image that can be read")};
  if (width < 1 || height < 1) return {nullptr, "an image without pixels"};
  if (width > kMaxImageSide || height > kMaxImageSide)
    return {nullptr, std::to_string(width) + " x " + std::to_string(height) + " pixels, above the limit of " +
                         std::to_string(kMaxImageSide) + " a side"};

  int w = 0, h = 0;
  if (stbi_is_hdr(path.c_str())) {
    float* reals = stbi_loadf(path.c_str(), &w, &h, &channels, 4);
    if (!reals) return {nullptr, reason("damaged or truncated")};
    std::shared_ptr<const void> storage(reals, [](const void* p) { stbi_image_free(const_cast<void*>(p)); });
    if (w != width || h != height) return {nullptr, "its size changed while it was read"};
    return {TextureImage::ofReals(w, h, std::move(storage), reals), {}};
  }
  stbi_uc* bytes = stbi_load(path.c_str(), &w, &h, &channels, 4);
  if (!bytes) return {nullptr, reason("damaged or truncated")};
  std::shared_ptr<const void> storage(bytes, [](const void* p) { stbi_image_free(const_cast<void*>(p)); });
  if (w != width || h != height) return {nullptr, "its size changed while it was read"};
  return {TextureImage::ofBytes(w, h, std::move(storage), bytes), {}};
}

bool writePngFile(const std::string& path, int width, int height, const uint8* rgb, std::string& problem) {
  return writePngFile(path, width, height, 3, rgb, problem);
}

bool writePngFile(const std::string& path, int width, int height, int channels, const uint8* pixels,
                  std::string& problem) {
  if (width < 1 || height < 1 || !pixels || channels < 1 || channels > 4) {
    problem = "no pixels to write";
    return false;
  }
  if (!stbi_write_png(path.c_str(), width, height, channels, pixels, width * channels)) {
    problem = "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace host
