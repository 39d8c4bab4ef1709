// From the linear light of a preview pixel to the 8-bit sRGB value shown.
#pragma once

#include "MCCore.h"
#include "preview/PreviewMath.h"

namespace host::preview {

// The display curve, on luminance: the identity up to 0.3 (mid grey stays
// mid grey), then a filmic shoulder with the same slope there that nears 1
// only far above (a white diffuse surface in full light keeps headroom). 0
// stays 0; negative values and NaN are 0.
float toneCurve(float luminance);

// The colour shown for linear light `c`: scaled as a whole so that its
// luminance follows toneCurve, which keeps its hue and saturation; a
// channel that would then pass 1 is brought in by mixing towards grey of
// the same luminance (bright saturated light turns whiter, not another
// hue).
Vec3 toneMapped(Vec3 c);

// The 8-bit sRGB codes of toneMapped(c), from a table with 16384 steps over
// 0..1 (within a quarter of a code of the exact encoding).
void displayPixel(Vec3 c, uint8* rgb);

}  // namespace host::preview
