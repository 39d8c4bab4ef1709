// The host's light list for one shaded sample.
#pragma once

#include <atomic>
#include <vector>

#include "RenderRecords.h"

namespace host {

struct HostLight {
  TColor3 color{};
  TColor3 altColor{};
  TVector3 direction{};
  uint8 flag = 0;
  bool accepted = true;  // false: the list declines the light (only its flag is reported)
};

class HostLightList final : public ILightList {
 public:
  int32 count() const override { return static_cast<int32>(lights.size()); }
  bool sample(LightSample& light, int32 index, const LightingContext&, uint8 queryFlag, bool) const override {
    lastQueryFlag = queryFlag;
    const HostLight& l = lights[static_cast<size_t>(index)];
    light.flag = l.flag;
    if (!l.accepted) return false;
    light.color = l.color;
    light.altColor = l.altColor;
    light.direction = l.direction;
    return true;
  }

  std::vector<HostLight> lights;
  mutable std::atomic<int> lastQueryFlag{-1};  // the query flag of the last sample
};

}  // namespace host
