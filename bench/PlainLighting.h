// A plain scalar rendering of the lighting model, the yardstick the module's
// computeLighting is measured against: every term is evaluated for every
// light and lobe straight from its formula, nothing is kept from one light or
// lobe to the next, no SIMD. It samples its inputs exactly as the module does
// (the shader's own input nodes, each once per call) and reads the same host
// records, so both pay the same for what lies outside the arithmetic.
//
// Self-contained on purpose (its own vector helpers, not the module's terms):
// the anchor must stay the same code whatever the module's terms become.
#pragma once

#include "shaders/TCorvane.h"

class PlainCorvane final : public TCorvane {
 public:
  void computeLighting(LightingResult& result, const LightingContext& context) noexcept override;
};
