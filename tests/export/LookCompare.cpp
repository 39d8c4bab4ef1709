// The look comparison's host side, with the preview's own studio, camera
// and tone curve (so that it follows them when they change):
//
//   look_compare studio DIR SIZE
//     writes DIR/studio.hdr (the default studio as a latitude-longitude
//     probe in the layout three.js reads) and DIR/camera.json (the material
//     ball's camera for SIZE pixels).
//   look_compare compare PREVIEW_DIR DUMP EXPORT_JSON [REPORT]
//     reads the linear pixels the page rendered (DUMP: the page's text with
//     one <pre id="m-N"> of RGBE pixels, base64, per material), shows them
//     with the preview's tone curve and compares each, over the ball, with
//     the module's preview of the same master shader (PREVIEW_DIR/NNN-*.png):
//     the mean absolute difference in 8-bit codes. Prints the distribution
//     and one line per material (the difference, then the signed one over
//     the upper and the lower half); exit 1 when a material passes 25 codes
//     without a loss of its glTF form that says why (the median over all
//     files is the test's to judge).
//   look_compare compare-mtlx PREVIEW_DIR DUMP EXPORT_JSON [REPORT]
//     the same for the page's rendering of the MaterialX documents: a loss
//     is named when the MaterialX form names it (every loss not only
//     glTF's), or when the page notes what the renderer cannot show
//     (<pre id="n-N">).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <picojson.h>
#include <sstream>
#include <string>
#include <vector>

#include "preview/Environment.h"
#include "preview/MaterialBall.h"
#include "preview/Studio.h"
#include "preview/ToneMap.h"
#include "scene/ImageFiles.h"

namespace fs = std::filesystem;
namespace pv = host::preview;

namespace {

constexpr float kPi = 3.14159265358979f;

std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void rgbe(const pv::Vec3& c, unsigned char* out) {
  const float m = std::max({c.x, c.y, c.z});
  if (!(m > 1e-32f)) {
    out[0] = out[1] = out[2] = out[3] = 0;
    return;
  }
  int e = 0;
  const float f = std::frexp(m, &e) * 256.0f / m;
  out[0] = static_cast<unsigned char>(c.x * f);
  out[1] = static_cast<unsigned char>(c.y * f);
  out[2] = static_cast<unsigned char>(c.z * f);
  out[3] = static_cast<unsigned char>(e + 128);
}

pv::Vec3 fromRgbe(const unsigned char* p) {
  if (p[3] == 0) return {0, 0, 0};
  const float f = std::ldexp(1.0f, static_cast<int>(p[3]) - (128 + 8));
  return {(p[0] + 0.5f) * f, (p[1] + 0.5f) * f, (p[2] + 0.5f) * f};
}

int writeStudio(const std::string& dir, int size) {
  fs::create_directories(dir);
  const std::shared_ptr<const pv::Environment> studio = pv::Environment::studio();
  const int width = 512, height = 256;
  std::ofstream out(fs::path(dir) / "studio.hdr", std::ios::binary);
  out << "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y " << height << " +X " << width << "\n";
  // The probe projected on the nine real spherical harmonics of bands 0 to
  // 2 (in three.js's order: 1, y, z, x, xy, yz, 3z^2 - 1, xz, x^2 - y^2),
  // for the page's diffuse light: the preview's lights give a surface the
  // cosine-weighted light of the whole probe, which these coefficients give
  // to within a few percent, where the blurred reflection map that three.js
  // lights its diffuse with by default is far narrower than a cosine lobe.
  double sh[9][3] = {};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // three.js's equirectangular layout: u = atan(z, x) / 2pi + 0.5,
      // v = asin(y) / pi + 0.5, the top row at v = 1.
      const float phi = ((static_cast<float>(x) + 0.5f) / width - 0.5f) * 2.0f * kPi;
      const float theta = (0.5f - (static_cast<float>(y) + 0.5f) / height) * kPi;
      const pv::Vec3 d{std::cos(theta) * std::cos(phi), std::sin(theta), std::cos(theta) * std::sin(phi)};
      const pv::Vec3 radiance = studio->radiance(d, 0.0f);
      unsigned char p[4];
      rgbe(radiance, p);
      out.write(reinterpret_cast<const char*>(p), 4);
      const double solidAngle = std::cos(theta) * (2.0 * kPi / width) * (kPi / height);
      const double basis[9] = {0.282095,
                               0.488603 * d.y,
                               0.488603 * d.z,
                               0.488603 * d.x,
                               1.092548 * d.x * d.y,
                               1.092548 * d.y * d.z,
                               0.315392 * (3.0 * d.z * d.z - 1.0),
                               1.092548 * d.x * d.z,
                               0.546274 * (d.x * d.x - d.y * d.y)};
      for (int k = 0; k < 9; ++k) {
        sh[k][0] += radiance.x * basis[k] * solidAngle;
        sh[k][1] += radiance.y * basis[k] * solidAngle;
        sh[k][2] += radiance.z * basis[k] * solidAngle;
      }
    }
  // The backdrop behind the ball as the camera sees it (linear, top row
  // first), for the page's background.
  const pv::BallCamera camera(size);
  {
    std::ofstream back(fs::path(dir) / "backdrop.hdr", std::ios::binary);
    back << "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y " << size << " +X " << size << "\n";
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x) {
        const pv::Ray ray = camera.ray(x, y);
        unsigned char p[4];
        rgbe(pv::studioBackdrop(ray.origin, ray.direction), p);
        back.write(reinterpret_cast<const char*>(p), 4);
      }
  }
  const float tanHalf = camera.pixelSpan() * static_cast<float>(size) / 2.0f;
  std::ofstream cam(fs::path(dir) / "camera.json");
  cam << "{\"size\": " << size << ", \"fovDegrees\": " << 2.0f * std::atan(tanHalf) * 180.0f / kPi
      << ", \"position\": [0, 0, " << camera.origin().z << "]";
  // The preview's ambient light (its colour times the surface colour, no
  // cosine), which the page adds to its diffuse light.
  const TColor3 ambient = pv::Studio::standard().ambient();
  cam << ", \"ambient\": [" << ambient.r << ", " << ambient.g << ", " << ambient.b << "], \"irradianceSH\": [";
  for (int k = 0; k < 9; ++k)
    cam << (k ? ", " : "") << sh[k][0] << ", " << sh[k][1] << ", " << sh[k][2];
  cam << "]}\n";
  return out && cam ? 0 : 1;
}

std::vector<unsigned char> base64(const std::string& text) {
  static const std::string kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::vector<unsigned char> out;
  int bits = 0, value = 0;
  for (char c : text) {
    const size_t k = kAlphabet.find(c);
    if (k == std::string::npos) continue;
    value = (value << 6) | static_cast<int>(k);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<unsigned char>((value >> bits) & 0xFF));
    }
  }
  return out;
}

int compare(const std::string& previewDir, const std::string& dumpPath, const std::string& exportJson,
            const std::string& reportPath, bool materialX) {
  const std::string dump = readText(dumpPath);
  picojson::value doc;
  const std::string error = picojson::parse(doc, readText(exportJson));
  if (!error.empty() || !doc.is<picojson::object>()) {
    std::cerr << "look_compare: " << exportJson << ": not the import's JSON\n";
    return 2;
  }
  const picojson::array& masters = doc.get("masterShaders").get<picojson::array>();
  std::vector<bool> named(masters.size(), false);
  if (doc.get("export").is<picojson::object>())
    for (const picojson::value& entry : doc.get("export").get("lost").get<picojson::array>()) {
      bool ours = false;
      for (const picojson::value& what : entry.get("what").get<picojson::array>())
        if (what.get<std::string>().rfind(materialX ? "glTF:" : "MaterialX:", 0) != 0) ours = true;
      const size_t index = static_cast<size_t>(entry.get("masterShader").get<double>());
      if (index < named.size()) named[index] = ours;
    }
  if (materialX)
    for (size_t i = 0; i < named.size(); ++i)
      if (dump.find("<pre id=\"n-" + std::to_string(i) + "\">") != std::string::npos) named[i] = true;
  std::vector<std::string> previews;
  for (const auto& entry : fs::directory_iterator(previewDir))
    if (entry.path().extension() == ".png" && entry.path().filename().string().rfind("contact-sheet", 0) != 0)
      previews.push_back(entry.path().string());
  std::sort(previews.begin(), previews.end());

  std::vector<double> differences;
  std::ostringstream lines;
  const std::string pageDir = reportPath.empty() ? "" : fs::path(reportPath).parent_path().string();
  std::ostringstream page;
  int failures = 0;
  for (size_t i = 0; i < masters.size() && i < previews.size(); ++i) {
    const std::string tag = "<pre id=\"m-" + std::to_string(i) + "\">";
    const size_t at = dump.find(tag);
    if (at == std::string::npos) {
      std::cerr << "look_compare: no rendering of material " << i << "\n";
      return 2;
    }
    const size_t end = dump.find("</pre>", at);
    const std::vector<unsigned char> pixels = base64(dump.substr(at + tag.size(), end - at - tag.size()));
    const host::DecodedImage preview = host::decodeImageFile(previews[i]);
    if (!preview.image) {
      std::cerr << "look_compare: " << previews[i] << ": " << preview.problem << "\n";
      return 2;
    }
    const int size = preview.image->width();
    if (pixels.size() != static_cast<size_t>(size * size * 4)) {
      std::cerr << "look_compare: material " << i << ": " << pixels.size() / 4 << " pixels rendered, "
                << size * size << " in the preview\n";
      return 2;
    }
    const pv::BallCamera camera(size);
    // The page's image as the preview shows light, for the side-by-side page.
    std::vector<uint8> shownImage(static_cast<size_t>(size * size * 3));
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x)
        pv::displayPixel(fromRgbe(&pixels[static_cast<size_t>(((size - 1 - y) * size + x) * 4)]),
                         &shownImage[static_cast<size_t>((y * size + x) * 3)]);
    if (!pageDir.empty()) {
      char name[64];
      std::snprintf(name, sizeof name, "three-%03zu.png", i);
      std::string problem;
      host::writePngFile((fs::path(pageDir) / name).string(), size, size, shownImage.data(), problem);
      page << "<figure><img src=\"" << fs::absolute(previews[i]).string() << "\"><img src=\"" << name
           << "\"><figcaption>%MEAN" << i << "%</figcaption></figure>\n";
    }
    double sum = 0, signedSum[2] = {0, 0};
    size_t count = 0, halfCount[2] = {0, 0};
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x) {
        pv::BallHit hit;
        if (camera.onOutline(x, y) || !pv::hitBall(camera.ray(x, y), hit)) continue;
        // The page reads its target bottom row first.
        const unsigned char* p = &pixels[static_cast<size_t>(((size - 1 - y) * size + x) * 4)];
        uint8 shown[3];
        pv::displayPixel(fromRgbe(p), shown);
        const TColorRGBA ref = host::sampleTexture(*preview.image, (x + 0.5f) / size, 1.0f - (y + 0.5f) / size, false, false);
        const float r[3] = {ref.r, ref.g, ref.b};
        const int half = y < size / 2 ? 0 : 1;
        for (int c = 0; c < 3; ++c) {
          const float d = shown[c] - std::round(r[c] * 255.0f);
          sum += std::fabs(d);
          signedSum[half] += d;
        }
        count += 3;
        halfCount[half] += 3;
      }
    const double mean = count ? sum / static_cast<double>(count) : 0.0;
    differences.push_back(mean);
    const bool over = mean > 25.0 && !named[i];
    failures += over ? 1 : 0;
    // The signed difference (the page's minus the preview's) over the upper
    // and the lower half of the ball: a global offset, or light that falls
    // off differently.
    const double upper = halfCount[0] ? signedSum[0] / static_cast<double>(halfCount[0]) : 0.0;
    const double lower = halfCount[1] ? signedSum[1] / static_cast<double>(halfCount[1]) : 0.0;
    char line[512];
    std::snprintf(line, sizeof line, "%6.2f  %+7.2f %+7.2f  %s%s%s\n", mean, upper, lower, masters[i].get("name").is<std::string>()
                                                                 ? masters[i].get("name").get<std::string>().c_str()
                                                                 : "(unnamed)",
                  named[i] ? "  (losses named)" : "", over ? "  OVER 25" : "");
    lines << line;
  }
  std::vector<double> sorted = differences, unnamed;
  std::sort(sorted.begin(), sorted.end());
  for (size_t i = 0; i < differences.size(); ++i)
    if (!named[i]) unnamed.push_back(differences[i]);
  std::sort(unnamed.begin(), unnamed.end());
  const double unnamedMedian = unnamed.empty() ? 0.0 : unnamed[unnamed.size() / 2];
  const auto quantile = [&](double q) {
    return sorted.empty() ? 0.0 : sorted[static_cast<size_t>(std::min<double>(sorted.size() - 1, q * (sorted.size() - 1) + 0.5))];
  };
  std::ostringstream summary;
  char head[256];
  std::snprintf(head, sizeof head,
                "materials %zu  min %.2f  p25 %.2f  median %.2f  p75 %.2f  p90 %.2f  max %.2f  unnamed %zu median %.2f"
                "  over 25 unnamed %d\n",
                sorted.size(), quantile(0), quantile(0.25), quantile(0.5), quantile(0.75), quantile(0.9), quantile(1),
                unnamed.size(), unnamedMedian, failures);
  summary << head << lines.str();
  std::cout << summary.str();
  if (!reportPath.empty()) {
    std::ofstream(reportPath) << summary.str();
    // The page: each master shader's preview beside its glTF material.
    std::string body = page.str();
    for (size_t i = 0; i < differences.size(); ++i) {
      char text[128];
      std::snprintf(text, sizeof text, "%zu: %.2f codes", i, differences[i]);
      const std::string key = "%MEAN" + std::to_string(i) + "%";
      body.replace(body.find(key), key.size(), text);
    }
    std::ofstream(fs::path(pageDir) / "index.html")
        << "<!doctype html><meta charset=\"utf-8\"><title>Preview and " << (materialX ? "MaterialX" : "glTF") << "</title>"
        << "<style>figure{display:inline-block;margin:4px}img{margin:1px}</style>\n<pre>" << head << "</pre>\n"
        << body;
  }
  return failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> a(argv + 1, argv + argc);
  if (a.size() == 3 && a[0] == "studio") return writeStudio(a[1], std::atoi(a[2].c_str()));
  if ((a.size() == 4 || a.size() == 5) && (a[0] == "compare" || a[0] == "compare-mtlx"))
    return compare(a[1], a[2], a[3], a.size() == 5 ? a[4] : "", a[0] == "compare-mtlx");
  std::cerr << "usage: look_compare studio DIR SIZE | compare|compare-mtlx PREVIEW_DIR DUMP EXPORT_JSON [REPORT]\n";
  return 2;
}
