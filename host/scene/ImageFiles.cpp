// The one place the image libraries' implementations are compiled.
#include "scene/ImageFiles.h"

#include <cstdio>
#include <cstdlib>

#include "core/DiskPaths.h"
#include "core/Utf8Paths.h"

#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_TGA
#define STBI_ONLY_BMP
#define STBI_ONLY_HDR
// The library reads this macro when its implementation is compiled, so the define has to stand
// above the include of stb_image.h.
#define STBI_MAX_DIMENSIONS 16384
#define STBI_WINDOWS_UTF8
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

#define STBIW_WINDOWS_UTF8
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

// Ties the library's own limit to the one callers see: changing either number alone stops the
// build.
static_assert(STBI_MAX_DIMENSIONS == host::kMaxImageSide);

namespace host {

namespace {
// The library keeps only its latest failure, so call this right after the call that failed, before
// another one replaces the text.
std::string reason(const char* what) {
  const char* detail = stbi_failure_reason();
  return detail ? std::string(what) + " (" + detail + ")" : std::string(what);
}
}  // namespace

namespace {
// A file opened through the host's file layer (paths of any length),
// closed at the end of the scope.
class OpenImage {
 public:
  OpenImage(const std::string& path, const char* mode) : fFile(openFile(path, mode)) {}
  OpenImage(const OpenImage&) = delete;
  OpenImage& operator=(const OpenImage&) = delete;
  ~OpenImage() {
    if (fFile) std::fclose(fFile);
  }
  std::FILE* get() const { return fFile; }
  // Closes it; false when what was written did not reach the file.
  bool close() {
    const bool ok = fFile && !std::ferror(fFile) && std::fclose(fFile) == 0;
    fFile = nullptr;
    return ok;
  }

 private:
  std::FILE* fFile;
};

// The library's write callback returns nothing, so a short write cannot be reported from here. It
// sets the stream's error flag, which close() looks at afterwards.
void writeToFile(void* context, void* data, int size) {
  std::fwrite(data, 1, static_cast<size_t>(size), static_cast<std::FILE*>(context));
}
}  // namespace

DecodedImage decodeImageFile(const std::string& path, size_t maxBytes) {
  if (!disk::isFile(path)) return {nullptr, "not a file"};
  OpenImage file(path, "rb");
  if (!file.get()) return {nullptr, "cannot be opened"};
  int width = 0, height = 0, channels = 0;
  const long start = std::ftell(file.get());
  if (!stbi_info_from_file(file.get(), &width, &height, &channels))
    return {nullptr, reason("not an image that can be read")};
  if (width < 1 || height < 1) return {nullptr, "an image without pixels"};
  if (width > kMaxImageSide || height > kMaxImageSide)
    return {nullptr, std::to_string(width) + " x " + std::to_string(height) + " pixels, above the limit of " +
                         std::to_string(kMaxImageSide) + " a side"};

  int w = 0, h = 0;
  std::fseek(file.get(), start, SEEK_SET);
  const bool hdr = stbi_is_hdr_from_file(file.get()) != 0;
  std::fseek(file.get(), start, SEEK_SET);
  // Four channels of a byte each, or of a float each for HDR.
  const size_t decodedBytes = static_cast<size_t>(width) * static_cast<size_t>(height) * (hdr ? 16 : 4);
  // A budget met exactly passes: with the default, 8192 x 8192 pixels of 4 bytes are 256 MB and
  // are decoded, while the same size as HDR takes 1024 MB and is refused. The message rounds up,
  // so one byte too many reads as 257 MB, not 256.
  if (decodedBytes > maxBytes)
    return {nullptr, std::to_string(width) + " x " + std::to_string(height) + " pixels, " +
                         std::to_string((decodedBytes + (size_t{1} << 20) - 1) >> 20) +
                         " MB decoded, above the budget of " + std::to_string(maxBytes >> 20) + " MB an image"};
  if (hdr) {
    float* reals = stbi_loadf_from_file(file.get(), &w, &h, &channels, 4);
    if (!reals) return {nullptr, reason("damaged or truncated")};
    // The buffer gets its owner before the size check, so that the early return below frees it
    // too. The image then takes over the owner.
    std::shared_ptr<const void> storage(reals, [](const void* p) { stbi_image_free(const_cast<void*>(p)); });
    // The decoder reads the header again, and a file rewritten in between could pass the budget
    // checked above.
    if (w != width || h != height) return {nullptr, "its size changed while it was read"};
    return {TextureImage::ofReals(w, h, std::move(storage), reals), {}};
  }
  stbi_uc* bytes = stbi_load_from_file(file.get(), &w, &h, &channels, 4);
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
  // Checked before the file is opened, because opening with "wb" would already empty an existing
  // one.
  if (width < 1 || height < 1 || !pixels || channels < 1 || channels > 4) {
    problem = "no pixels to write";
    return false;
  }
  OpenImage file(path, "wb");
  // Rows are packed without padding: 100 RGB pixels make a stride of 300 bytes. The result of
  // close() counts as well, since buffered bytes may only fail to reach the file at that point.
  if (!file.get() || !stbi_write_png_to_func(writeToFile, file.get(), width, height, channels, pixels, width * channels) ||
      !file.close()) {
    problem = "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace host
