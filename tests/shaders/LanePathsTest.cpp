// The module's choice of lane path: from the processor and the system, and
// from PBR_LANES.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "shaders/LanePaths.h"

namespace {

// What the compiler's own run-time check says: AVX2 reported by CPUID and
// its registers saved by the system.
pbr::LanePath widestByTheCompiler() {
#if defined(__x86_64__)
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2")) return pbr::LanePath::avx2;
#endif
  return pbr::LanePath::sse2;
}

TEST(LanePaths, TheProcessorCheckAgreesWithTheCompilers) {
  const pbr::LanePath widest = widestByTheCompiler();
  EXPECT_EQ(pbr::laneSupported(pbr::LanePath::avx2), widest == pbr::LanePath::avx2);
  EXPECT_TRUE(pbr::laneSupported(pbr::LanePath::sse2));
  EXPECT_TRUE(pbr::laneSupported(pbr::LanePath::one));
}

// The path taken at load, printed so that a run on Linux and one under wine
// on the same machine can be compared.
TEST(LanePaths, TheModuleTakesTheWidestPathUnlessTold) {
  const char* forced = std::getenv("PBR_LANES");
  std::printf("lane path chosen at load: %s (PBR_LANES %s)\n", pbr::lanePathName(pbr::chosenLanePath()),
              forced ? forced : "unset");
  RecordProperty("lane_path", pbr::lanePathName(pbr::chosenLanePath()));
  if (forced) GTEST_SKIP() << "PBR_LANES=" << forced << " forces the path";
  EXPECT_EQ(pbr::chosenLanePath(), widestByTheCompiler());
}

TEST(LanePaths, TheEnvironmentForcesAPathTheProcessorHas) {
  const pbr::LanePath widest = widestByTheCompiler();
  const pbr::LanePath eight = widest == pbr::LanePath::avx2 ? pbr::LanePath::avx2 : pbr::LanePath::sse2;
  const struct {
    const char* value;
    pbr::LanePath path;
  } cases[] = {
      {nullptr, widest},          {"1", pbr::LanePath::one}, {"4", pbr::LanePath::sse2}, {"8", eight},
      {"16", widest},             {"", widest},              {"avx2", widest},           {"8 ", widest},
      {"0", widest},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "(unset)");
    EXPECT_EQ(pbr::chooseLanePath(c.value), c.path);
  }
}

}  // namespace
