// The preview against its brute-force reference, on the stress materials,
// in the default studio and under a probe with a small sun: for each
// material and light, the mean and 99.5th-percentile difference over the
// ball (sRGB codes), the worst pixel, the fireflies the reference does not
// have, and how far the ball's mean moves, at each sample count asked for.
// The reference is rendered once per material and light.
//
//   preview_error [--size=PX] [--samples=N,M,...] [--reference-probe=COARSE[,FINE]]
//                 [--reference-samples=N] [--threads=T] [--only=TEXT]
//                 [--reference-check] [--write=DIR]
//
// Defaults: 256 px, samples 4 (the default) and 1, the reference's own
// defaults, threads as the process may use. --only keeps the materials
// whose name holds TEXT. --reference-check also renders the reference at
// twice its probe resolution and twice its samples and prints the largest
// pixel change of each (in codes). --write puts every image into DIR.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "LinkedModule.h"
#include "StressMaterials.h"
#include "TreeMaker.h"
#include "preview/Reference.h"
#include "preview/Studio.h"
#include "scene/ImageFiles.h"

namespace {
namespace pv = host::preview;

std::vector<int> numbers(const std::string& text) {
  std::vector<int> out;
  for (size_t at = 0; at < text.size();) {
    const size_t comma = std::min(text.find(',', at), text.size());
    out.push_back(std::atoi(text.substr(at, comma - at).c_str()));
    at = comma + 1;
  }
  return out;
}

// The largest change of a displayed code between two images.
int largestChange(const pv::LinearImage& a, const pv::LinearImage& b) {
  const std::vector<uint8> x = pv::displayBytes(a), y = pv::displayBytes(b);
  int worst = 0;
  for (size_t i = 0; i < x.size(); ++i) worst = std::max(worst, std::abs(int(x[i]) - int(y[i])));
  return worst;
}
}  // namespace

int main(int argc, char** argv) {
  int size = 256;
  std::vector<int> sampleCounts = {pv::kDefaultSamples, 1};
  pv::ReferenceQuality quality;
  unsigned threads = 0;
  std::string only;
  bool check = false;
  std::string folder;  // --write=DIR: the images as PNG files
  const auto save = [&](const pv::LinearImage& image, const std::string& name) {
    if (folder.empty()) return;
    std::string file = folder + "/" + name + ".png", problem;
    for (char& c : file) if (c == ' ') c = '-';
    const std::vector<uint8> rgb = pv::displayBytes(image);
    host::writePngFile(file, image.size, image.size, rgb.data(), problem);
  };
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const auto value = [&](const char* name) -> const char* {
      const std::string prefix = std::string(name) + "=";
      return arg.rfind(prefix, 0) == 0 ? argv[i] + prefix.size() : nullptr;
    };
    if (const char* v = value("--size")) size = std::atoi(v);
    else if (const char* v1 = value("--samples")) sampleCounts = numbers(v1);
    else if (const char* v2 = value("--reference-probe")) {
      const std::vector<int> widths = numbers(v2);  // COARSE[,FINE]
      quality.coarseWidth = widths.at(0);
      if (widths.size() > 1) quality.fineWidth = widths[1];
    }
    else if (const char* v3 = value("--reference-samples")) quality.samples = std::atoi(v3);
    else if (const char* v4 = value("--threads")) threads = static_cast<unsigned>(std::atoi(v4));
    else if (const char* v5 = value("--only")) only = v5;
    else if (const char* v6 = value("--write")) folder = v6;
    else if (arg == "--reference-check") check = true;
    else {
      std::fprintf(stderr, "preview_error: unknown argument %s\n", arg.c_str());
      return 2;
    }
  }
  host::Session session(testing_support::linkedModule());
  std::string error;
  if (!session.start(error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  int code = 0;
  {
    preview_test::TreeMaker tree(session);
    const std::vector<preview_test::StressMaterial> materials = preview_test::stressMaterials(tree);
    struct Light {
      const char* name;
      std::shared_ptr<const pv::Environment> environment;
    };
    const Light lights[] = {{"studio", pv::Environment::studio()}, {"sun", preview_test::sunProbe()}};
    std::printf("%d px; reference: probe %d and %d across, %d samples a pixel\n", size, quality.coarseWidth,
              quality.fineWidth, quality.samples);
    std::printf("%-8s %-22s %7s %6s %6s %6s %6s %6s\n", "light", "material", "samples", "mean", "p99.5", "worst",
                "flies", "shift");
    for (const Light& light : lights) {
      for (const preview_test::StressMaterial& m : materials) {
        if (!only.empty() && m.name.find(only) == std::string::npos) continue;
        const std::vector<pv::BallShader> shader = {pv::ballShaderFor(m.root, tree.fallbackLighting())};
        const pv::Studio studio(light.environment, pv::kDefaultSamples);
        std::vector<pv::LinearImage> reference;
        if (!pv::renderReference(shader, studio, size, threads, quality, reference, error)) {
          std::fprintf(stderr, "%s\n", error.c_str());
          return 1;
        }
        save(reference.front(), std::string(light.name) + "-" + m.name + "-reference");
        for (const int samples : sampleCounts) {
          std::vector<pv::LinearImage> image;
          if (!pv::renderBalls(shader, pv::Studio(light.environment, samples), size, threads, image, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
          }
          save(image.front(), std::string(light.name) + "-" + m.name + "-" + std::to_string(samples));
          const pv::PreviewError e = pv::previewError(image.front(), reference.front());
          std::printf("%-8s %-22s %7d %6.2f %6.0f %6.0f %6d %6.2f\n", light.name, m.name.c_str(), samples, e.meanAbsolute,
                      e.percentile995, e.worst, e.fireflies, e.meanShift);
        }
        if (check) {
          pv::ReferenceQuality finer = quality, more = quality;
          finer.coarseWidth *= 2;
          finer.fineWidth *= 2;
          more.samples *= 2;
          std::vector<pv::LinearImage> a, b;
          pv::renderReference(shader, studio, size, threads, finer, a, error);
          pv::renderReference(shader, studio, size, threads, more, b, error);
          std::printf("%-8s %-22s reference: twice the probe changes %d codes at most, twice the samples %d\n",
                      light.name, m.name.c_str(), largestChange(a.front(), reference.front()),
                      largestChange(b.front(), reference.front()));
        }
        std::fflush(stdout);
      }
    }
    tree.release();
  }
  std::vector<std::string> problems;
  if (session.teardown(problems) != host::Teardown::Clean) code = 3;
  return code;
}
