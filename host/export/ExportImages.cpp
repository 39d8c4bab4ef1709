/*
 * Brings textures and computed images into an export folder and hands back the references that
 * point at them. A texture goes through reference(), which copies or links it and remembers the
 * answer by source path; a computed image is sampled pixel by pixel in bake(), at a size
 * bakeSize() can derive from the images its expressions read. New names come from unique(), which
 * checks the list of files written so far, so a name is taken only once its file is written and
 * listed. Linked files stay outside that list.
 */
#include "export/ExportImages.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "core/DiskPaths.h"
#include "core/Utf8Paths.h"
#include "export/ExportFolder.h"
#include "scene/ImageFiles.h"

namespace host::exporting {

namespace fs = std::filesystem;

namespace {
std::string lastSegment(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}
}  // namespace

std::string safeStem(const std::string& name) {
  std::string out;
  for (unsigned char c : name) {
    if (out.size() >= 60) break;
    // The test against 0x80 keeps a locale's own letters out. One byte in gives one byte out, so a
    // two-byte UTF-8 letter becomes "__".
    out += (std::isalnum(c) && c < 0x80) || c == '-' || c == '_' ? static_cast<char>(c) : '_';
  }
  return out.empty() ? "unnamed" : out;
}

std::string percentEncoded(const std::string& relative) {
  static const char* kHex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : relative) {
    if ((c < 0x80 && std::isalnum(c)) || c == '-' || c == '.' || c == '_' || c == '~' || c == '/') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      // High four bits first, then the low four: a space (0x20) becomes "%20".
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::string ExportImages::unique(const std::string& name) {
  const size_t dot = name.find_last_of('.');
  const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
  const std::string ext = dot == std::string::npos ? "" : name.substr(dot);
  std::string candidate = std::string(kImageFolder) + "/" + name;
  // With textures/wood.png written, the next "wood.png" becomes textures/wood-2.png, then
  // wood-3.png. The disk is not consulted.
  for (int k = 2; std::find(fWritten.begin(), fWritten.end(), candidate) != fWritten.end(); ++k)
    candidate = std::string(kImageFolder) + "/" + stem + "-" + std::to_string(k) + ext;
  return candidate;
}

bool ExportImages::reference(const std::string& path, std::string& relative, std::string& problem) {
  for (const auto& [source, ref] : fCopies)
    if (source == path) {
      relative = ref;
      return true;
    }
  const fs::path folder = fileSystemPath(fFolder);
  std::error_code ec;
  if (fMode == ImageMode::Link) {
    // Both absolute first: a path without a drive is on the current one.
    const fs::path rel = fs::absolute(fileSystemPath(path), ec).lexically_relative(fs::absolute(folder, ec));
    // lexically_relative() gives an empty path when the two roots differ.
    if (rel.empty()) {
      problem = "no relative path from " + fFolder + " to " + path +
                " (another drive?): --export-images copy copies it instead";
      return false;
    }
    relative = slashedUtf8Text(rel);
  } else {
    // A file name of the copy that every tool reads as it stands.
    std::string name = lastSegment(path);
    const size_t dot = name.find_last_of('.');
    name = safeStem(dot == std::string::npos ? name : name.substr(0, dot)) +
           (dot == std::string::npos ? "" : name.substr(dot));
    relative = unique(name);
    std::string why;
    if (!disk::makeFolders(fFolder + "/" + kImageFolder, ec)) why = ec.message();
    else copyWholeFile(path, fFolder + "/" + relative, why);
    if (!why.empty()) {
      problem = "cannot copy " + path + " into " + fFolder + ": " + why;
      return false;
    }
    // Listed only after the copy succeeded, so a failed one leaves its name free.
    fWritten.push_back(relative);
  }
  fCopies.emplace_back(path, relative);
  return true;
}

bool ExportImages::bake(const std::string& stem, int width, int height, int channels,
                        const std::function<std::array<float, 4>(float, float)>& pixel, std::string& relative,
                        std::string& problem) {
  std::vector<uint8> bytes(static_cast<size_t>(width) * static_cast<size_t>(height) * static_cast<size_t>(channels));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // Pixel centres: in an image 4 wide and 4 high, the top left pixel is sampled at u = 0.125,
      // v = 0.875.
      const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(width);
      const float v = 1.0f - (static_cast<float>(y) + 0.5f) / static_cast<float>(height);
      const std::array<float, 4> p = pixel(u, v);
      for (int c = 0; c < channels; ++c) {
        // NaN and both infinities become 0, since clamp would let a NaN through to lround. A value
        // of 0.5 gives 127.5 and is stored as 128.
        const float value = std::isfinite(p[static_cast<size_t>(c)]) ? std::clamp(p[static_cast<size_t>(c)], 0.0f, 1.0f) : 0.0f;
        bytes[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * static_cast<size_t>(channels) +
              static_cast<size_t>(c)] = static_cast<uint8>(std::lround(value * 255.0f));
      }
    }
  relative = unique(safeStem(stem) + ".png");
  std::error_code ec;
  if (!disk::makeFolders(fFolder + "/" + kImageFolder, ec)) {
    problem = "cannot make " + std::string(kImageFolder) + " in " + fFolder + ": " + ec.message();
    return false;
  }
  if (!writePngFile(fFolder + "/" + relative, width, height, channels, bytes.data(), problem)) return false;
  fWritten.push_back(relative);
  return true;
}

void bakeSize(const std::vector<const Expr*>& exprs, int& width, int& height) {
  // The two sides grow separately: images of 1024 x 256 and 512 x 512 give 1024 x 512. Images
  // without pixels do not count.
  width = height = 1;
  for (const Expr* e : exprs) {
    std::vector<const Expr*> images;
    imagesOf(*e, images);
    for (const Expr* image : images)
      if (image->pixels) {
        width = std::max(width, image->pixels->width());
        height = std::max(height, image->pixels->height());
      }
  }
  // Each side is capped alone, so 4096 x 1024 becomes 2048 x 1024.
  width = std::min(width, kMaxBakeSide);
  height = std::min(height, kMaxBakeSide);
}

}  // namespace host::exporting
