// Placeholder: the lighting-model shader (being written).
#pragma once

#include "TBasicUnknown.h"

class TCorvane : public TBasicShader {
 public:
  static constexpr MCGUID kClassID = makeGUID("DC76E368-E213-46E3-9715-04FDE3AACDDE");
};
