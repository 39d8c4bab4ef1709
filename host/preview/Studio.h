// The preview's studio, the same for every material ball: a key, a fill
// and a rim light, the ambient light, the sky that reflections see and the
// checkered backdrop behind the ball. Everything about it is fixed here.
#pragma once

#include <vector>

#include "scene/HostLights.h"
#include "preview/PreviewMath.h"

namespace host::preview {

// Key, fill and rim, in that order; directions towards the light, unit length.
const std::vector<HostLight>& studioLights();
TColor3 studioAmbient();

// What a reflection in `direction` sees; `blur` (0..1) fades it towards the
// sky's average.
Vec3 studioSky(Vec3 direction, float blur);

// What a ray from `origin` along `direction` sees of the backdrop: a neutral
// checker on a wall behind the ball.
Vec3 studioBackdrop(Vec3 origin, Vec3 direction);

// The studio's light list for one sample. A light below the horizon of the
// point's geometric normal is shadowed by the ball, and one below the horizon
// of its shading normal does not light that side: the list declines both.
class StudioLightList final : public ILightList {
 public:
  StudioLightList(Vec3 geometricNormal, Vec3 shadingNormal) : fGeometric(geometricNormal), fShading(shadingNormal) {}
  int32 count() const override;
  bool sample(LightSample& light, int32 index, const LightingContext& context, uint8 queryFlag,
              bool extra) const override;

 private:
  Vec3 fGeometric;
  Vec3 fShading;
};

}  // namespace host::preview
