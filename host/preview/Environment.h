// The light of the preview's studio: a latitude-longitude light probe of
// linear radiance, either the default studio written in Environment.cpp or
// a probe the user gives, and what the renderer takes from it: sets of
// directional lights for computeLighting, sampled by importance, and the
// radiance that reflections see, blurred on request.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "scene/HostLights.h"
#include "preview/Lanes.h"
#include "preview/PreviewMath.h"

namespace host::preview {

// Directions of the probe: row 0 looks straight up (+y), the middle row
// along the horizon; the middle column looks along -z (behind the ball, as
// the camera sees it), a quarter further along +x.
Vec3 probeDirection(float u, float v);  // u, v in 0..1, v = 0 the top row
void probeCoordinates(Vec3 direction, float& u, float& v);
void probeCoordinates(f4 x, f4 y, f4 z, f4& u, f4& v);  // four directions at once

class Environment {
 public:
  // The default studio: a soft key box above left in front, a weaker fill
  // box on the right, a rim strip behind above right, under a neutral dome
  // that ends at a sharp horizon over a darker floor.
  // `exposure` in stops scales all of it.
  static std::shared_ptr<const Environment> studio(float exposure = 0.0f);
  // A probe read from an image file (.hdr as linear radiance, 8-bit images
  // as sRGB); null with a reason when it cannot be read.
  static std::shared_ptr<const Environment> fromFile(const std::string& path, float exposure, std::string& problem);
  // Linear radiance, `width` x `height`, top row first.
  static std::shared_ptr<const Environment> fromPixels(int width, int height, std::vector<Vec3> radiance,
                                                       float exposure);

  // What a reflection along `direction` sees; `blur` (0..1) widens the
  // area it averages, 1 being nearly the whole hemisphere.
  Vec3 radiance(Vec3 direction, float blur) const;
  // The mean radiance over all directions.
  Vec3 mean() const { return fMean; }

  // A direction drawn from the probe by importance, with the radiance seen
  // there and the density (per unit solid angle) with which it was drawn.
  struct Sample {
    Vec3 direction;
    Vec3 radiance;
    float density = 0;
  };
  // `sets` sets of `perSet` samples, together stratified over the probe (a
  // fixed seed: the same sets on every run).
  std::vector<std::vector<Sample>> sampleSets(int sets, int perSet) const;
  // Both at once for four directions, as a lobe `width` radians wide sees
  // them: from the level whose texels are about half that wide, the
  // radiance (by channel) and the density, blurred alike.
  // (Never from the full-size level: the level below it at the finest.)
  void look(f4 x, f4 y, f4 z, float width, f4& r, f4& g, f4& b, f4& density) const;
  // The same for `count` (at most kMaxLooks) groups of four directions at
  // once, each group as wide as its own `width`: the lookups overlap.
  struct Look {
    f4 x, y, z;
    float width;
    f4 r, g, b, density;  // out
  };
  static constexpr int kMaxLooks = 4;
  void look(Look* looks, int count) const;

  // The probe as the texels of one level, the finest at most `maxWidth`
  // across: the mean radiance of each, top row first.
  struct Grid {
    int width = 0, height = 0;
    std::vector<Vec3> radiance;
  };
  Grid grid(int maxWidth) const;

 private:
  Environment() = default;
  void build(int width, int height, std::vector<Vec3> radiance);
  struct Level {
    int width = 0, height = 0;
    std::vector<Vec3> texels;  // while the levels are made
    std::vector<f4> rgba;      // then: red, green, blue and the density a texel
    Vec3 at(float u, float v) const;  // bilinear, wrapping in u, clamped in v
    void at(f4 u, f4 v, f4& r, f4& g, f4& b, f4& density) const;  // the same, four at once
  };
  size_t importanceIndex() const;  // of the level sampleSets draws from
  const Level& importanceLevel() const;
  Vec3 radianceAt(float u, float v, float blur) const;
  void buildImportance();
  std::vector<Level> fLevels;  // full size first, each half the last
  Vec3 fMean;
  // Over the importance level's texels, for the texels a light may be
  // drawn from: the cumulative shares of the rows and of the texels within
  // each row, and their total weight.
  struct Distribution {
    std::vector<double> rows, inRow;
    double total = 0;
  };
  // The probe's sun (its few texels far brighter than the mean) and the
  // rest; without a sun, `rest` holds every texel and `sun` is empty.
  Distribution fRest, fSun;
  // The density with which a light of sampleSets is drawn, a texel each:
  // with a sun, the two distributions' mixed in the shares sampleSets
  // draws from them.
  std::vector<float> fDensity;

 public:
  // The share of each set of lights drawn from the sun when there is one.
  static constexpr float kSunShare = 0.25f;
  // Whether the probe has a sun: texels at least kSunFactor times the
  // probe's mean luminance, together at most kSunArea of the sphere.
  static constexpr float kSunFactor = 50.0f;
  static constexpr float kSunArea = 0.005f;
  bool hasSun() const { return fSun.total > 0.0; }
};

}  // namespace host::preview
