// Texture images: bilinear, wrapping samples; decoding of the formats a
// preview reads; damaged and oversized files refused without a crash.
#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "scene/ImageFiles.h"

namespace {

std::string tempPath(const std::string& name) {
  return (std::filesystem::temp_directory_path() / name).generic_string();
}

std::string writeBytes(const std::string& name, const std::string& bytes) {
  const std::string path = tempPath(name);
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

std::string bigEndian(uint32 v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}
std::string littleEndian(uint32 v, int bytes) {
  std::string s;
  for (int i = 0; i < bytes; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
  return s;
}

// A PNG signature and header chunk claiming `width` x `height` pixels, and
// no pixel data.
std::string pngHeader(uint32 width, uint32 height) {
  return std::string("\x89PNG\r\n\x1a\n", 8) + bigEndian(13) + "IHDR" + bigEndian(width) + bigEndian(height) +
         std::string("\x08\x06\x00\x00\x00", 5) + bigEndian(0);
}

// A BMP file header and information header claiming the size, no pixels.
std::string bmpHeader(uint32 width, uint32 height) {
  return "BM" + littleEndian(54, 4) + littleEndian(0, 4) + littleEndian(54, 4) + littleEndian(40, 4) +
         littleEndian(width, 4) + littleEndian(height, 4) + littleEndian(1, 2) + littleEndian(24, 2) +
         littleEndian(0, 4) + littleEndian(0, 4) + littleEndian(0, 4) + littleEndian(0, 4) + littleEndian(0, 4) +
         littleEndian(0, 4);
}

TColorRGBA at(const host::TextureImage& image, float u, float v, bool asColor = false, bool invert = false) {
  return host::sampleTexture(image, u, v, asColor, invert);
}

// ------------------------------------------------------------ sampling

TEST(TextureSampling, BilinearBetweenPixelCentresAndWrappingAtTheEdges) {
  // Top row red, white; bottom row blue, grey 128.
  const auto image = host::TextureImage::copyOf(
      2, 2, {255, 0, 0, 255, 255, 255, 255, 255, 0, 0, 255, 255, 128, 128, 128, 255});
  const float grey = 128.0f / 255.0f;
  struct Case {
    float u, v;
    float r, g, b;
  };
  const Case cases[] = {
      {0.25f, 0.75f, 1, 0, 0},                // the top-left pixel's centre
      {0.75f, 0.25f, grey, grey, grey},       // the bottom-right pixel's centre
      {0.5f, 0.75f, 1, 0.5f, 0.5f},           // halfway along the top row
      {0.0f, 0.75f, 1, 0.5f, 0.5f},           // the left edge: half the right column, wrapped
      {1.25f, -0.25f, 1, 0, 0},               // a whole turn further in u and in v
      {0.25f, 1.0f, 0.5f, 0, 0.5f},           // the top edge: half the bottom row, wrapped
      {NAN, INFINITY, (2 + grey) / 4, (1 + grey) / 4, (2 + grey) / 4},  // not finite: (0, 0), all four
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.u << ", " << c.v);
    const TColorRGBA s = at(*image, c.u, c.v);
    EXPECT_NEAR(s.r, c.r, 1e-6f);
    EXPECT_NEAR(s.g, c.g, 1e-6f);
    EXPECT_NEAR(s.b, c.b, 1e-6f);
    EXPECT_FLOAT_EQ(s.a, 1.0f);
  }
}

TEST(TextureSampling, ColoursAreDecodedFromSrgbAndInvertedBeforeDecoding) {
  const auto image = host::TextureImage::copyOf(1, 1, {128, 0, 255, 64});
  const TColorRGBA data = at(*image, 0.5f, 0.5f);
  const TColorRGBA color = at(*image, 0.5f, 0.5f, true);
  const TColorRGBA inverted = at(*image, 0.5f, 0.5f, true, true);
  EXPECT_FLOAT_EQ(data.r, 128.0f / 255.0f);
  EXPECT_NEAR(color.r, 0.2158605f, 1e-6f);
  EXPECT_NEAR(inverted.r, host::srgbToLinear(127.0f / 255.0f), 1e-6f);
  EXPECT_FLOAT_EQ(inverted.g, 1.0f);
  EXPECT_FLOAT_EQ(inverted.b, 0.0f);
  EXPECT_FLOAT_EQ(inverted.a, 64.0f / 255.0f);  // alpha is never inverted
}

// ------------------------------------------------------------ decoding

TEST(ImageFiles, EachFormatDecodes) {
  const int side = 8;
  std::vector<uint8> rgb;
  for (int i = 0; i < side * side; ++i) rgb.insert(rgb.end(), {200, 100, 50});
  std::vector<float> light(static_cast<size_t>(side * side * 3), 4.0f);
  std::string problem;
  ASSERT_TRUE(host::writePngFile(tempPath("f.png"), side, side, rgb.data(), problem)) << problem;
  ASSERT_TRUE(stbi_write_bmp(tempPath("f.bmp").c_str(), side, side, 3, rgb.data()));
  ASSERT_TRUE(stbi_write_tga(tempPath("f.tga").c_str(), side, side, 3, rgb.data()));
  ASSERT_TRUE(stbi_write_jpg(tempPath("f.jpg").c_str(), side, side, 3, rgb.data(), 100));
  ASSERT_TRUE(stbi_write_hdr(tempPath("f.hdr").c_str(), side, side, 3, light.data()));
  for (const char* name : {"f.png", "f.bmp", "f.tga", "f.jpg"}) {
    SCOPED_TRACE(name);
    const host::DecodedImage d = host::decodeImageFile(tempPath(name));
    ASSERT_TRUE(d.image) << d.problem;
    EXPECT_EQ(d.image->width(), side);
    EXPECT_FALSE(d.image->highRange());
    const TColorRGBA c = at(*d.image, 0.5f, 0.5f);
    EXPECT_NEAR(c.r, 200.0f / 255.0f, 3.0f / 255.0f);
    EXPECT_NEAR(c.g, 100.0f / 255.0f, 3.0f / 255.0f);
    EXPECT_NEAR(c.b, 50.0f / 255.0f, 3.0f / 255.0f);
  }
  const host::DecodedImage hdr = host::decodeImageFile(tempPath("f.hdr"));
  ASSERT_TRUE(hdr.image) << hdr.problem;
  EXPECT_TRUE(hdr.image->highRange());
  EXPECT_NEAR(at(*hdr.image, 0.5f, 0.5f, true).g, 4.0f, 0.05f);  // linear, above 1
}

// Files that cannot be decoded are refused with a reason; none is decoded
// past its header when its size is out of bounds.
TEST(ImageFiles, DamagedAndOversizedFilesAreRefused) {
  std::vector<uint8> rgb(32 * 32 * 3, 90);
  std::string problem;
  const std::string good = tempPath("good.png");
  ASSERT_TRUE(host::writePngFile(good, 32, 32, rgb.data(), problem));
  std::string bytes;
  {
    std::ifstream in(good, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::filesystem::create_directories(tempPath("folder.png"));
  struct Case {
    const char* name;
    std::string path;
  };
  const Case cases[] = {
      {"0 x 0 in its header", writeBytes("zero.png", pngHeader(0, 0))},
      {"100000 x 100000 PNG", writeBytes("huge.png", pngHeader(100000, 100000))},
      {"16385 pixels wide", writeBytes("wide.png", pngHeader(16385, 1))},
      {"100000 x 100000 BMP", writeBytes("huge.bmp", bmpHeader(100000, 100000))},
      {"100000 x 100000 HDR", writeBytes("huge.hdr", "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 100000 +X 100000\n")},
      {"truncated PNG", writeBytes("truncated.png", bytes.substr(0, bytes.size() / 2))},
      {"text", writeBytes("text.png", "not an image at all\n")},
      {"empty file", writeBytes("empty.png", "")},
      {"folder", tempPath("folder.png")},
      {"no file", tempPath("absent.png")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const host::DecodedImage d = host::decodeImageFile(c.path);
    EXPECT_FALSE(d.image);
    EXPECT_FALSE(d.problem.empty());
  }
  // Within the sides allowed, pixels past the budget are refused before
  // they are decoded (16000 x 16000, 1 GB decoded, from a header alone),
  // and an image within it decodes.
  const std::string tall = writeBytes("budget.png", pngHeader(16000, 16000));
  const host::DecodedImage overBudget = host::decodeImageFile(tall);
  EXPECT_FALSE(overBudget.image);
  EXPECT_NE(overBudget.problem.find("above the budget"), std::string::npos) << overBudget.problem;
  const host::DecodedImage small = host::decodeImageFile(good, 32 * 32 * 4);
  EXPECT_TRUE(small.image) << small.problem;
  EXPECT_FALSE(host::decodeImageFile(good, 32 * 32 * 4 - 1).image);
  // The largest side allowed still decodes.
  std::vector<uint8> row(static_cast<size_t>(host::kMaxImageSide) * 3, 7);
  ASSERT_TRUE(host::writePngFile(tempPath("widest.png"), host::kMaxImageSide, 1, row.data(), problem));
  const host::DecodedImage widest = host::decodeImageFile(tempPath("widest.png"));
  ASSERT_TRUE(widest.image) << widest.problem;
  EXPECT_EQ(widest.image->width(), host::kMaxImageSide);
}

}  // namespace
