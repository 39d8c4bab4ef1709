// Which lane width the lighting model evaluates its lights with, chosen once
// when the module is loaded: the widest this processor and its system
// support, or the one the environment variable PBR_LANES names.
//
//   PBR_LANES=1   one light at a time
//   PBR_LANES=4   four at a time in SSE2 registers (every x86-64 processor)
//   PBR_LANES=8   eight at a time in AVX2 registers
//
// A width the processor or system lacks is not taken: the module falls back
// to the widest supported path below it. Any other value is ignored. Every
// path gives the same bits.
#pragma once

namespace pbr {

enum class LanePath : int { one = 1, sse2 = 4, avx2 = 8 };

// All paths, narrowest first.
inline constexpr LanePath kLanePaths[] = {LanePath::one, LanePath::sse2, LanePath::avx2};

const char* lanePathName(LanePath path);

// Whether this processor and its system can run `path`: for AVX2, CPUID
// must report AVX, AVX2 and OSXSAVE, and XGETBV that the system saves the
// SSE and AVX registers on a thread switch.
bool laneSupported(LanePath path);

// What PBR_LANES=`forced` chooses (null when unset): the path it names, or
// the widest supported path below it; the widest supported path when it
// names no width.
LanePath chooseLanePath(const char* forced);

// The path chosen when the module was loaded.
LanePath chosenLanePath();

}  // namespace pbr
