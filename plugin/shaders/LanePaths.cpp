/*
 * Picks one lane path while the module's static data is set up and hands out that stored choice
 * afterwards. The choice walks the paths from narrow to wide, keeping the last that is both within
 * the requested limit and supported. On x86-64, AVX2 support is found by asking the processor
 * first and the system second; elsewhere it is reported as absent.
 */
#include "shaders/LanePaths.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#if defined(__x86_64__) || defined(_M_X64)
#include <cpuid.h>
#define PBR_LANES_X86 1
#else
#define PBR_LANES_X86 0
#endif

namespace pbr {

namespace {

#if PBR_LANES_X86
// XCR0, the register states the system saves (XGETBV with ECX = 0); only to
// be read when CPUID reports OSXSAVE.
uint64_t savedRegisterStates() {
  uint32_t lo = 0, hi = 0;
  __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
  return (static_cast<uint64_t>(hi) << 32) | lo;
}

bool avx2Supported() {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
  constexpr unsigned kOsxsave = 1u << 27, kAvx = 1u << 28;
  // Must come before savedRegisterStates: XGETBV raises an invalid-opcode fault when OSXSAVE is
  // clear.
  if ((ecx & kOsxsave) == 0 || (ecx & kAvx) == 0) return false;
  constexpr uint64_t kSseAndAvxState = 0x6;  // XCR0 bits 1 (XMM) and 2 (upper YMM)
  // Both bits are needed: 0x7 & 0x6 is 0x6 and passes, 0x3 & 0x6 is 0x2 and fails.
  if ((savedRegisterStates() & kSseAndAvxState) != kSseAndAvxState) return false;
  // __cpuid_count does not check the leaf number itself, so leaf 7 is confirmed to exist first.
  if (__get_cpuid_max(0, nullptr) < 7) return false;
  __cpuid_count(7, 0, eax, ebx, ecx, edx);
  constexpr unsigned kAvx2 = 1u << 5;
  return (ebx & kAvx2) != 0;
}
#else
bool avx2Supported() { return false; }
#endif

const LanePath gChosen = chooseLanePath(std::getenv("PBR_LANES"));

}  // namespace

const char* lanePathName(LanePath path) {
  switch (path) {
    case LanePath::one:
      return "one";
    case LanePath::sse2:
      return "sse2";
    case LanePath::avx2:
      return "avx2";
  }
  return "?";
}

bool laneSupported(LanePath path) {
  switch (path) {
    case LanePath::one:
    case LanePath::sse2:
      return true;
    case LanePath::avx2: {
      static const bool supported = avx2Supported();
      return supported;
    }
  }
  return false;
}

LanePath chooseLanePath(const char* forced) {
  static constexpr struct {
    const char* text;
    LanePath path;
  } kNames[] = {{"1", LanePath::one}, {"4", LanePath::sse2}, {"8", LanePath::avx2}};
  LanePath limit = LanePath::avx2;
  for (const auto& name : kNames)
    if (forced && std::strcmp(forced, name.text) == 0) limit = name.path;
  LanePath best = LanePath::one;
  // With "4" the limit is 4, so avx2 (8) is skipped and sse2 stays; this relies on kLanePaths
  // running narrowest first.
  for (LanePath p : kLanePaths)
    if (static_cast<int>(p) <= static_cast<int>(limit) && laneSupported(p)) best = p;
  return best;
}

LanePath chosenLanePath() { return gChosen; }

}  // namespace pbr
