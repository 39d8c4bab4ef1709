// The preview's studio, the same for every material ball: the environment
// that lights it (turned into sets of directional lights, one set for each
// sample of a pixel), the ambient light, and the checkered backdrop behind
// the ball.
#pragma once

#include <memory>
#include <vector>

#include "preview/Environment.h"
#include "preview/Lanes.h"

namespace host::preview {

// Samples per pixel and lights per sample when nothing else is asked for:
// the fewest that keep a matte and a rough ball smooth and the outline
// blended (the preview tests; with the outline judged by rays of its own,
// one sample of 12 lights, or two of 8, already do) and with which no
// master shader of the sample scene spends more than 1.3 calls' time a
// sample on an image pixel (bench/preview, scripts/preview-bench): a
// pixel's tree is shaded once and each sample is one computeLighting call,
// so the shading is spread over the samples (three samples, or fewer
// lights, spend more).
constexpr int kDefaultSamples = 4;
constexpr int kMinSamples = 1;
constexpr int kMaxSamples = 64;
constexpr int kProbeLights = 8;  // drawn from the environment
constexpr int kLobeLights = 4;   // drawn about the mirror direction
constexpr int kLightsPerSample = kProbeLights + kLobeLights;

constexpr int kCoatLights = 4;   // drawn about the mirror direction for a top coat
// A top-coat glossiness that stands for no top coat.
constexpr float kNoCoat = -1e9f;

// The lights of one sample, without allocating: the first `count` of
// `lights` (the studio writes the records of dark lights past them as it
// goes, never past the end).
struct SampleLights {
  LightSample lights[kLightsPerSample + kCoatLights];
  int count = 0;
};

class Studio {
 public:
  // Lit by `environment` (the default studio when null) with `samples`
  // samples per pixel.
  Studio(std::shared_ptr<const Environment> environment, int samples);
  // The default studio at the default samples, made once.
  static const Studio& standard();

  const Environment& environment() const { return *fEnvironment; }
  const std::shared_ptr<const Environment>& sharedEnvironment() const { return fEnvironment; }
  int samples() const { return fSamples; }
  // The studio holds at least kPoolSets sets of lights (the default
  // samples' sets), in groups of samples() sets; the samples of a pixel take
  // one group, neighbouring pixels the other groups in an ordered pattern,
  // so that with fewer samples than the default every set is still used
  // over a few pixels and the ball keeps the default's mean (one set's
  // error does not darken or brighten the whole ball; at one sample four
  // neighbours take four sets). The set of sample k of pixel (x, y) is
  // firstSet(x, y) + k.
  static constexpr int kPoolSets = kDefaultSamples;
  int groups() const;
  int firstSet(int x, int y) const;
  // The lights of set `k` (modulo the sets held) at a point with geometric normal
  // `geometric` and shading normal `normal`, seen from `view` (unit, towards
  // the eye), for a specular lobe of `roughness`: lights drawn from the
  // environment by importance (a fixed set for each k), and lights drawn
  // about the mirror direction by the lobe's distribution (a fixed pattern
  // for each k), each light weighted by both densities (multiple importance
  // sampling, balance heuristic: Veach 1997), so that together they stand
  // for the whole environment: the diffuse light they give a white surface
  // (cosine over pi) is its irradiance over pi. Directions are towards the
  // light, unit length. A lobe rough enough to need no lights of its own
  // takes all its lights from the environment.
  //
  // The ball shadows a light below the horizon of the point's geometric
  // normal, and a light below the horizon of its shading normal does not
  // light that side: each light is faded out smoothly as it nears either
  // horizon (its colours scaled), and left out below.
  //
  // With a top coat of glossiness `coat` (not kNoCoat), kCoatLights more are
  // drawn about the mirror direction by the coat's distribution (GTR1), and
  // every light is weighted by all three densities.
  void lightsFor(int k, Vec3 geometric, Vec3 normal, Vec3 view, float roughness, SampleLights& out,
                 float coat = kNoCoat) const;
  // The same for `count` (at most four) neighbouring samples of a pixel at
  // once, from sample `first` on, each at its own normals and view; a pair
  // of them (first and second, third and fourth) shares the lobe's own
  // lights drawn for the first of the pair, each weighing and fading them
  // by its own normals and view. The renderer asks this way: the lobe's
  // lights, which cost the most, are drawn half as often.
  struct SamplePoint {
    Vec3 geometric, normal, view;
  };
  void lightsFor(int first, int count, const SamplePoint* points, float roughness, SampleLights* out,
                 float coat = kNoCoat) const;
  // A tenth of the environment's mean radiance: what ambient occlusion
  // darkens.
  TColor3 ambient() const { return fAmbient; }

  // Four lights of a set in columns: towards them, and the density each
  // was drawn with (for the sets beside a lobe's own lights, times the
  // count of the set); beside them each light's record as handed out
  // (the colour it gives, alternative colour, direction, flag), in three
  // blocks a light. Lanes past a set's last light are dark.
  struct LightColumns {
    f4 x{}, y{}, z{}, density{};
    f4 records[4][3]{};
  };

 private:
  std::shared_ptr<const Environment> fEnvironment;
  int fSamples;
  struct LobePoints {  // one lane each
    f4 xi{}, cosPhi{}, sinPhi{};
  };
  std::vector<std::vector<LightColumns>> fRoughSets, fProbeSets;
  std::vector<int> fProbeCounts, fRoughCounts;
  std::vector<LobePoints> fLobePoints;
  TColor3 fAmbient;
};

// How a light is faded by a horizon, from the cosine of its angle above it:
// 1 well above, 0 at or below, smooth between (the ball shadows lights
// below the horizon of its geometric normal, and lights below that of the
// shading normal do not light that side).
float horizonFade(float cosine);

// What a ray from `origin` along `direction` sees of the backdrop: a neutral
// checker on a wall behind the ball.
Vec3 studioBackdrop(Vec3 origin, Vec3 direction);
// The sum of what four rays from `origin` see of it, counting the lanes
// set in `lanes`.
Vec3 studioBackdrop(Vec3 origin, f4 dx, f4 dy, f4 dz, i4 lanes);

// The studio's light list for one sample: the lights of lightsFor, handed
// out as they are.
class StudioLightList final : public ILightList {
 public:
  explicit StudioLightList(const SampleLights& lights) : fLights(lights) {}
  int32 count() const override;
  bool sample(LightSample& light, int32 index, const LightingContext& context, uint8 queryFlag,
              bool extra) const override;
  // The lights as this list hands them out, for a list of the host's own.
  std::vector<HostLight> asHanded() const;

 private:
  const SampleLights& fLights;
};

}  // namespace host::preview
