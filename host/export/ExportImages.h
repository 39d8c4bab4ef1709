// The images of an export folder: the textures the materials read, copied
// into the folder or referenced where they are, and the images baked from
// inputs a format cannot express with its own means. Every reference is a
// path relative to the folder with "/" separators.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "export/Expression.h"

namespace host::exporting {

enum class ImageMode { Copy, Link };

constexpr const char* kImageFolder = "textures";
// Baked images have no side above this.
constexpr int kMaxBakeSide = 2048;

class ExportImages {
 public:
  ExportImages(std::string folder, ImageMode mode) : fFolder(std::move(folder)), fMode(mode) {}

  // The reference to the texture at `path` (lexically normal): a copy in
  // the folder's textures/ (once per file, names kept unique), or the path
  // of the file itself relative to the folder. False with a reason when the
  // copy cannot be written.
  bool reference(const std::string& path, std::string& relative, std::string& problem);

  // A PNG named after `stem` (made unique) in textures/, of `channels`
  // channels (1 to 4), `width` x `height`, each pixel given by `pixel` at
  // texture coordinates (u, v) of its centre, v upwards (the top row at v
  // near 1), as values 0..1 to be written as they are (the caller encodes
  // sRGB). False with a reason when it cannot be written.
  bool bake(const std::string& stem, int width, int height, int channels,
            const std::function<std::array<float, 4>(float u, float v)>& pixel, std::string& relative,
            std::string& problem);

  // Every file written into the folder, relative to it, in the order written.
  const std::vector<std::string>& written() const { return fWritten; }

 private:
  std::string unique(const std::string& name);
  std::string fFolder;
  ImageMode fMode;
  std::vector<std::pair<std::string, std::string>> fCopies;  // source path, reference
  std::vector<std::string> fWritten;
};

// The size to bake `e` at: the largest width and height of the images it
// reads, at most kMaxBakeSide (1 x 1 for a constant).
void bakeSize(const std::vector<const Expr*>& exprs, int& width, int& height);

// `relative` as a URI reference: every byte but the unreserved ones and "/"
// percent-encoded.
std::string percentEncoded(const std::string& relative);

// "name" made safe as a file name and a MaterialX name part: letters,
// digits, "-" and "_" kept, everything else "_", at most 60 bytes.
std::string safeStem(const std::string& name);

}  // namespace host::exporting
