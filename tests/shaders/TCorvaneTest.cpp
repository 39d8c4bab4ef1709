// The lighting model through I3DExShader, as the renderer calls it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <deque>
#include <iterator>
#include <string>
#include <utility>

#include "ShaderTestHost.h"
#include "shaders/F32x4.h"
#include "shaders/TCorvane.h"

using namespace shadertest;

#ifdef PBR_F32X4_PLAIN
// Stops the build if the plain-lane configuration still selects SSE2; its tests would then only
// repeat those of the vector build.
static_assert(PBR_F32X4_SSE2 == 0, "the plain-lane build runs the plain floats of F32x4.h");
#endif

namespace {
constexpr size_t kSubsurfaceColorInput = corvane::kSubsurfaceColor;

// Tests connect nodes and edit the records, then call light(), which reads both afresh each time.
// One test can therefore compare several set-ups on the same shader.
class CorvaneTest : public ::testing::Test {
 protected:
  // Connecting an input again replaces its node. The earlier node stays in the deque, unused but
  // alive, so references to it remain valid.
  FakeShaderNode& connectValue(size_t k, float v) {
    nodes.push_back(FakeShaderNode::value(v));
    shader.connect(k, &nodes.back());
    return nodes.back();
  }
  FakeShaderNode& connectColor(size_t k, float r, float g, float b) {
    nodes.push_back(FakeShaderNode::color(r, g, b));
    shader.connect(k, &nodes.back());
    return nodes.back();
  }
  // Replaces the whole list. Reference lights 1, 2 and 3 carry the flags 1, 2 and 4, and light 3
  // declines to illuminate, so it can change the flags but not the sums.
  void useLights(std::initializer_list<int> which) {
    records.lightList.lights.clear();
    for (int w : which) records.lightList.lights.push_back(referenceLight(w));
  }
  // Starts from a new result on every call, so neither colours nor flags accumulate between calls.
  // hostFlags stands for the light flags the host had already set.
  LightingResult light(uint8 hostFlags = 0) {
    LightingResult r = records.freshResult(hostFlags);
    shader.shader->computeLighting(r, records.context);
    return r;
  }

  std::deque<FakeShaderNode> nodes;  // outlive the shader that references them
  LightingRecords records;
  HostedShader shader{TCorvane::kClassID};
};

// The absolute 1e-7 keeps the check usable when an expected channel is 0. It also means that a
// relative tolerance of 0 still allows 1e-7; for identical bits use sameColor.
void expectColorNear(const TColor3& actual, const TColor3& expected, float relative = 1e-5f) {
  EXPECT_NEAR(actual.r, expected.r, relative * std::fabs(expected.r) + 1e-7f);
  EXPECT_NEAR(actual.g, expected.g, relative * std::fabs(expected.g) + 1e-7f);
  EXPECT_NEAR(actual.b, expected.b, relative * std::fabs(expected.b) + 1e-7f);
}
TColor3 scaled(const TColor3& c, float s) { return {c.r * s, c.g * s, c.b * s}; }
TColor3 sum(const TColor3& a, const TColor3& b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
TColor3 product(const TColor3& a, const TColor3& b) { return {a.r * b.r, a.g * b.g, a.b * b.b}; }

// ------------------------------------------------------------ golden values

struct GoldenCase {
  const char* name;
  // Pairs of input index and value. Inputs not listed stay unconnected, so the shader falls back
  // to its defaults or to the surface record.
  std::vector<std::pair<size_t, float>> values;
  bool subsurfaceColor;  // input 7 = (0.9, 0.3, 0.2)
  TVector3 normal;
  std::vector<int> lights;
  bool altLight;
  TColor3 ambient, diffuse, specular, lightRatio;
  uint8 lightFlags;
};

// Leaves out input 0, the surface shader, which computeLighting does not sample, and input 7,
// which takes a colour and is connected separately.
const std::vector<std::pair<size_t, float>> kAllValues = {{1, 0.3f}, {2, 0.8f}, {3, 0.7f}, {4, 0.6f},
                                                          {5, 0.9f}, {6, 0.4f}, {8, 0.2f}, {9, 0.25f}};
// Unit length: 0.2304 + 0.36 + 0.4096 = 1.
constexpr TVector3 kNormal{0.48f, 0.6f, 0.64f};

// Computed independently in double precision by corvane_reference.py.
const GoldenCase kGolden[] = {
    {"no inputs", {}, false, kNormal, {1, 2}, false,
     {0.0468f, 0.04875f, 0.0507f}, {4.99548648f, 2.87503027f, 1.72688839f},
     {0.0327693043f, 0.027665458f, 0.0278071717f}, {1.0f, 1.0f, 1.0f}, 3},
    {"all inputs, two lobes", kAllValues, true, kNormal, {1, 2, 3}, false,
     {0.03944f, 0.043f, 0.04656f}, {2.37137949f, 1.30246342f, 0.819336948f},
     {0.113268029f, 0.0896061657f, 0.0910351924f}, {1.0f, 1.0f, 1.0f}, 7},
    {"all inputs, alternate light", kAllValues, true, kNormal, {1, 2, 3}, true,
     {0.03944f, 0.043f, 0.04656f}, {1.45399696f, 0.716943035f, 0.414913687f},
     {0.0838343624f, 0.0486850064f, 0.0357411691f}, {2.0214514f, 2.18707833f, 2.21487943f}, 7},
    {"one lobe, Dr branch, subsurface 1, alternate", {{3, 0.1f}, {4, 1.0f}, {5, -10.0f}, {6, 1.0f}}, false, kNormal,
     {2, 1}, true,
     {0.0468f, 0.04875f, 0.0507f}, {0.785215608f, 0.290759755f, 0.144455853f},
     {0.0606308246f, 0.0316287208f, 0.0228045863f}, {0.878312542f, 0.982675576f, 1.11144655f}, 3},
    {"normal along x", kAllValues, true, {1.0f, 0.0f, 0.0f}, {1, 2}, false,
     {0.0356f, 0.04f, 0.0444f}, {1.21748041f, 0.530886443f, 0.0293883356f},
     {0.985250952f, 0.965902788f, 1.68240218f}, {1.0f, 1.0f, 1.0f}, 3},
};

class CorvaneGolden : public CorvaneTest, public ::testing::WithParamInterface<GoldenCase> {};

// The ambient values can be checked by hand. Without inputs red is 0.2 x 0.8 x 0.23 + 0.01 =
// 0.0468; an occlusion of 0.8 scales only the first part, 0.0368 x 0.8 + 0.01 = 0.03944.
TEST_P(CorvaneGolden, MatchesTheReference) {
  const GoldenCase& c = GetParam();
  for (const auto& [k, v] : c.values) connectValue(k, v);
  if (c.subsurfaceColor) connectColor(kSubsurfaceColorInput, 0.9f, 0.3f, 0.2f);
  records.surface.normal = c.normal;
  records.options.useAltLight = c.altLight ? 1 : 0;
  records.lightList.lights.clear();
  for (int w : c.lights) records.lightList.lights.push_back(referenceLight(w));

  const LightingResult r = light();
  // Single precision against double: 1e-4 relative.
  expectColorNear(r.ambient, c.ambient, 1e-4f);
  expectColorNear(r.diffuse, c.diffuse, 1e-4f);
  expectColorNear(r.specular, c.specular, 1e-4f);
  expectColorNear(r.lightRatio, c.lightRatio, 1e-4f);
  expectColorNear(r.glow, records.surface.glow, 0.0f);
  EXPECT_EQ(r.lightFlags, c.lightFlags);
}

INSTANTIATE_TEST_SUITE_P(Reference, CorvaneGolden, ::testing::ValuesIn(kGolden), [](const auto& test) {
  std::string name = test.param.name;
  // GoogleTest does not accept spaces or commas in a parameter's name, so "all inputs, two lobes"
  // becomes all_inputs__two_lobes. Names must remain distinct after this replacement.
  for (char& ch : name)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return name;
});

// ------------------------------------------------------------ edge cases

TEST_F(CorvaneTest, RequestBitClearLeavesTheResultUntouched) {
  useLights({1, 2});
  // Clears bit 0 alone and sets all the others, so the test shows that this one bit decides.
  records.context.requestFlags = 0xFFFFFFFEu;
  LightingResult r;
  std::memset(&r, 0xAB, sizeof r);
  // The fill pattern is no usable address, so the surface pointer is made valid again in case it
  // is followed before the request bit is tested.
  r.surface = &records.surface;
  LightingResult before;
  // Copied as raw bytes so that padding matches too; plain assignment need not copy padding, and
  // memcmp compares it.
  std::memcpy(&before, &r, sizeof r);
  shader.shader->computeLighting(r, records.context);
  EXPECT_EQ(std::memcmp(&before, &r, sizeof r), 0);
}

TEST_F(CorvaneTest, WithoutLightsOnlyAmbientAndGlow) {
  const LightingResult r = light();
  // w = clamp((|0.56| - 0.5) / 2 + 0.2) = 0.23; ambient = light x C x w + glow.
  expectColorNear(r.ambient, {0.2f * 0.8f * 0.23f + 0.01f, 0.25f * 0.5f * 0.23f + 0.02f, 0.3f * 0.3f * 0.23f + 0.03f});
  expectColorNear(r.diffuse, {0.0f, 0.0f, 0.0f}, 0.0f);
  expectColorNear(r.specular, {0.0f, 0.0f, 0.0f}, 0.0f);
  expectColorNear(r.lightRatio, {1.0f, 1.0f, 1.0f}, 0.0f);

  // Alternate mode: the denominator is 0, so the ratio is 1 when no light
  // flag is set and 0 otherwise (the host's flags count).
  records.options.useAltLight = 1;
  expectColorNear(light(0).lightRatio, {1.0f, 1.0f, 1.0f}, 0.0f);
  const LightingResult flagged = light(8);
  expectColorNear(flagged.lightRatio, {0.0f, 0.0f, 0.0f}, 0.0f);
  EXPECT_EQ(flagged.lightFlags, 8);
}

TEST_F(CorvaneTest, OcclusionScalesTheAmbientLightOnly) {
  const LightingResult open = light();
  connectValue(2, 0.5f);
  const LightingResult occluded = light();
  const TColor3 glow{0.01f, 0.02f, 0.03f};
  // Glow is added after the occlusion, so it has to come off before scaling and go back on
  // afterwards. For red: (0.0468 - 0.01) x 0.5 + 0.01 = 0.0284.
  const TColor3 openLight{open.ambient.r - glow.r, open.ambient.g - glow.g, open.ambient.b - glow.b};
  expectColorNear(occluded.ambient, sum(scaled(openLight, 0.5f), glow));
}

TEST_F(CorvaneTest, LightFlagsAreMergedIntoTheHostsAndTheQueryFlagPassedOn) {
  useLights({1, 2, 3});
  records.options.lightQueryFlag = 5;
  // The host's bit overlaps none of the lights' bits, so overwriting the flags instead of merging
  // them would lose it. Light 3 contributes its 4 although it declines.
  EXPECT_EQ(light(0x10).lightFlags, 0x10 | 1 | 2 | 4);
  EXPECT_EQ(records.lightList.lastQueryFlag.load(), 5);
}

TEST_F(CorvaneTest, ADeclinedLightAddsOnlyItsFlag) {
  useLights({1, 2});
  const LightingResult without = light();
  // The declining light sits between the two accepted ones, so it must be skipped without
  // disturbing the light that follows it.
  useLights({1, 3, 2});
  const LightingResult with = light();
  expectColorNear(with.diffuse, without.diffuse, 0.0f);
  expectColorNear(with.specular, without.specular, 0.0f);
  EXPECT_EQ(with.lightFlags, without.lightFlags | 4);
}

TEST_F(CorvaneTest, SecondLobeNeedsBothOfItsInputs) {
  useLights({1, 2});
  const LightingResult one = light();
  connectValue(8, 0.2f);
  const LightingResult glossOnly = light();
  expectColorNear(glossOnly.diffuse, one.diffuse, 0.0f);
  expectColorNear(glossOnly.specular, one.specular, 0.0f);
  // Input 8 is disconnected first so that only the weight is present, the mirror image of the
  // previous case.
  shader.connect(8, nullptr);
  connectValue(9, 0.25f);
  const LightingResult weightOnly = light();
  expectColorNear(weightOnly.diffuse, one.diffuse, 0.0f);
  expectColorNear(weightOnly.specular, one.specular, 0.0f);
}

// Each lobe is first rendered alone by giving the surface its glossiness, 0.6 and then 0.2. With
// both connected, input 9 weights the surface's lobe by 0.25 and the lobe of input 8 by the
// remaining 0.75.
TEST_F(CorvaneTest, TwoLobesSplitEveryTermByTheFirstLobesWeight) {
  useLights({1, 2});
  connectValue(6, 0.4f);  // subsurface, so P is split too
  const LightingResult first = light();
  records.surface.glossiness = 0.2f;  // roughness 1 - g2
  const LightingResult second = light();
  // The first lobe takes its glossiness from the surface, so the original value must be back
  // before the two-lobe run.
  records.surface.glossiness = 0.6f;
  connectValue(8, 0.2f);
  connectValue(9, 0.25f);
  const LightingResult both = light();
  expectColorNear(both.diffuse, sum(scaled(first.diffuse, 0.25f), scaled(second.diffuse, 0.75f)));
  expectColorNear(both.specular, sum(scaled(first.specular, 0.25f), scaled(second.specular, 0.75f)));
}

TEST_F(CorvaneTest, FullMetalHasNoDiffuseAndTakesTheSurfaceColourAsSpecular) {
  useLights({1, 2});
  connectValue(6, 0.5f);  // subsurface vanishes with the diffuse
  const TColorRGBA c = records.surface.color;
  records.surface.specularColor = {c.r, c.g, c.b};
  const LightingResult dielectricInSurfaceColour = light();
  // A specular colour unlike the surface colour, so any trace of it in the full-metal result would
  // show.
  records.surface.specularColor = {0.9f, 0.8f, 0.7f};
  connectValue(1, 1.0f);
  const LightingResult metal = light();
  expectColorNear(metal.diffuse, {0.0f, 0.0f, 0.0f}, 0.0f);
  expectColorNear(metal.specular, dielectricInSurfaceColour.specular);
}

TEST_F(CorvaneTest, FullSubsurfaceGivesTheSubsurfaceSumTimesItsColour) {
  useLights({1, 2});
  connectValue(6, 1.0f);
  connectColor(kSubsurfaceColorInput, 1.0f, 1.0f, 1.0f);
  // With a white subsurface colour the diffuse output is the bare sum, which the later colours
  // must scale channel by channel.
  const TColor3 subsurfaceSum = light().diffuse;
  connectColor(kSubsurfaceColorInput, 0.5f, 0.25f, 1.0f);
  expectColorNear(light().diffuse, product(subsurfaceSum, {0.5f, 0.25f, 1.0f}));
  connectValue(kSubsurfaceColorInput, 0.5f);  // a value v gives (v, v, v)
  expectColorNear(light().diffuse, scaled(subsurfaceSum, 0.5f));
  shader.connect(kSubsurfaceColorInput, nullptr);  // the surface colour
  expectColorNear(light().diffuse, product(subsurfaceSum, {0.8f, 0.5f, 0.3f}));
}

TEST_F(CorvaneTest, AColourOnlyInputIsUsedByItsLevel) {
  useLights({1, 2});
  // The level of the colour connected below, 0.05 + 0.12 + 0.27 = 0.44, worked out here as a plain
  // value.
  connectValue(1, 0.1f * 0.5f + 0.6f * 0.2f + 0.3f * 0.9f);
  const LightingResult byValue = light();
  connectColor(1, 0.5f, 0.2f, 0.9f);
  const LightingResult byColour = light();
  expectColorNear(byColour.diffuse, byValue.diffuse);
  expectColorNear(byColour.specular, byValue.specular);
}

// With identical colours the alternate and normal sums agree, so their ratio is 1 whatever the
// lobes contribute.
TEST_F(CorvaneTest, AlternateLightInTheSameColourGivesRatioOne) {
  for (int w : {1, 2}) {
    FakeLight l = referenceLight(w);
    l.altColor = l.color;
    records.lightList.lights.push_back(l);
  }
  connectValue(4, 0.6f);
  connectValue(8, 0.3f);
  connectValue(9, 0.5f);
  records.options.useAltLight = 1;
  expectColorNear(light().lightRatio, {1.0f, 1.0f, 1.0f});
}

TEST_F(CorvaneTest, SamplesEachInputOnceWithTheHostsContextAndAllocatesNothing) {
  // Four lights, so an input sampled once per light would be counted four times.
  useLights({1, 2, 1, 2});
  std::vector<FakeShaderNode*> inputs;
  for (size_t k = 1; k <= 9; ++k) inputs.push_back(&connectValue(k, k == 8 ? 0.3f : 0.5f));
  void* seen = nullptr;
  bool allSame = true;
  for (FakeShaderNode* n : inputs)
    n->onSample = [&](void* ctx) {
      if (seen && ctx != seen) allSame = false;
      seen = ctx;
    };
  // Connected but expected to stay unsampled: lighting works from the surface already in the
  // records, and input 0 serves doShade.
  FakeShaderNode& surface = connectValue(0, 0.5f);

  // Read after all the connections are made, so that only allocations during the lighting call
  // count.
  const long allocationsBefore = testAllocator().allocations();
  light();
  EXPECT_EQ(testAllocator().allocations(), allocationsBefore);
  for (const FakeShaderNode* n : inputs) EXPECT_EQ(n->samples(), 1);
  EXPECT_EQ(surface.samples(), 0);
  EXPECT_EQ(seen, records.context.nodeContext);
  EXPECT_TRUE(allSame);
}

TEST_F(CorvaneTest, DoShadeHandsTheRequestToTheSurfaceShader) {
  ShadingResult result{};
  ShadingInput input{};
  EXPECT_EQ(shader.shader->doShade(result, input, nullptr), mcerr::kNoErr);
  // Without a surface shader the request succeeds and the mark is left alone.
  EXPECT_EQ(input.lightingMark, 0);

  FakeShaderNode& surface = connectValue(0, 0.5f);
  EXPECT_EQ(shader.shader->doShade(result, input, nullptr), mcerr::kNoErr);  // whatever the node answers
  EXPECT_EQ(surface.doShadeCalls.load(), 1);
  // The node already sees the mark as 1, so it is set before the request is passed on, and it is
  // still set in the caller's input afterwards.
  EXPECT_EQ(surface.lightingMarkSeen, 1);
  EXPECT_EQ(input.lightingMark, 1);
  EXPECT_EQ(result.surface.glossiness, 0.125f);
}

// ------------------------------------------------------------ lights side by side

// Same bits, or both NaN (whose payload no path promises).
bool sameReal(float a, float b) {
  // Comparing bytes tells 0 from -0, which == would treat as equal.
  return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0;
}
bool sameColor(const TColor3& a, const TColor3& b) {
  return sameReal(a.r, b.r) && sameReal(a.g, b.g) && sameReal(a.b, b.b);
}

// Each lane path of the module, forced whatever it chose at load.
class CorvaneLanesTest : public CorvaneTest, public ::testing::WithParamInterface<pbr::LanePath> {};

// Lights in groups of four or eight give exactly what one light at a time
// gives: full and partial groups (of eight: a batch of five or more goes to
// the eight-lane code whole, sixteen as two groups of eight side by side, a
// padded group of eight or sixteen for the rest; four or fewer go on in
// fours), batch boundaries (16, 32), declined lights
// between accepted ones, zero-length and tiny directions, lights behind the
// surface and one along the ray (its half vector is zero). A path the
// processor lacks is skipped, and says so.
TEST_P(CorvaneLanesTest, LightsSideBySideGiveTheBitsOfOneAtATime) {
  const pbr::LanePath path = GetParam();
  // Checked before any lighting runs: executing instructions the processor lacks would end the
  // whole test program.
  if (!pbr::laneSupported(path))
    GTEST_SKIP() << "this processor or system lacks " << pbr::lanePathName(path) << ": path not tested";
  for (const auto& [k, v] : kAllValues) connectValue(k, v);
  connectColor(kSubsurfaceColorInput, 0.9f, 0.3f, 0.2f);
  const TVector3 directions[] = {{2.0f, 3.0f, 6.0f},  {-1.0f, 0.5f, 2.0f}, {0.0f, 0.0f, 0.0f},
                                 {1e-8f, 0.0f, 0.0f}, {-0.5f, -0.6f, -0.6f}, {0.3f, -2.0f, 0.1f},
                                 {4.0f, 0.2f, -1.0f}, {0.0f, 1.0f, 0.0f},    records.ray.direction,
                                 {-3.0f, 1.0f, 0.5f}};
  // The forced-path and one-by-one entry points belong to the class, not to the interface. The
  // cast is valid because the fixture hosts this class ID.
  const TCorvane& corvane = static_cast<const TCorvane&>(*shader.shader.get());
  for (const bool twoLobes : {false, true}) {
    if (twoLobes) {
      connectValue(8, 0.2f);
      connectValue(9, 0.25f);
    } else {
      // Input 9 stays connected, but a second lobe needs both inputs, so removing input 8 is
      // enough to leave one.
      shader.connect(8, nullptr);
    }
    for (const uint8 altLight : {0, 1}) {
      records.options.useAltLight = altLight;
      // Every third light declines, starting with light 1. Of 7 lights, 1 and 4 drop out and five
      // remain, so group sizes follow the accepted lights and not the length of the list.
      for (const bool someDeclined : {false, true}) {
        for (const int count :
             {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 21, 23, 24, 29, 31, 33, 40}) {
          records.lightList.lights.clear();
          for (int i = 0; i < count; ++i) {
            const float f = static_cast<float>(i);
            // Colours change with the index, so a light placed in the wrong lane or counted twice
            // alters the sum. The ten directions do not line up with groups of eight: with none
            // declined, the zero direction at lights 2, 12, 22 and 32 falls in lanes 2, 4, 6 and
            // 0.
            records.lightList.lights.push_back({{1.0f + 0.1f * f, 0.9f - 0.05f * f, 0.2f + 0.3f * f},
                                                {0.5f - 0.02f * f, 0.1f * f, 0.7f},
                                                directions[i % std::size(directions)],
                                                static_cast<uint8>(1u << (i % 8)),
                                                !(someDeclined && i % 3 == 1)});
          }
          LightingResult grouped = records.freshResult();
          corvane.computeLightingOn(path, grouped, records.context);
          LightingResult oneByOne = records.freshResult();
          corvane.computeLightingOneByOne(oneByOne, records.context);
          SCOPED_TRACE(testing::Message() << count << " lights" << (someDeclined ? ", some declined" : "")
                                          << (twoLobes ? ", two lobes" : ", one lobe")
                                          << (altLight ? ", alternate light" : ""));
          EXPECT_TRUE(sameColor(grouped.ambient, oneByOne.ambient));
          // Float addition depends on its order, so equal bits require the lanes to be added up
          // light by light; adding lane subtotals would generally change the last bits.
          EXPECT_TRUE(sameColor(grouped.diffuse, oneByOne.diffuse));
          EXPECT_TRUE(sameColor(grouped.specular, oneByOne.specular));
          EXPECT_TRUE(sameColor(grouped.lightRatio, oneByOne.lightRatio));
          EXPECT_TRUE(sameColor(grouped.glow, oneByOne.glow));
          EXPECT_EQ(grouped.lightFlags, oneByOne.lightFlags);
        }
      }
    }
  }
}
INSTANTIATE_TEST_SUITE_P(Paths, CorvaneLanesTest, ::testing::Values(pbr::LanePath::sse2, pbr::LanePath::avx2),
                         [](const auto& test) { return std::string(pbr::lanePathName(test.param)); });

// What the module runs by default gives the same bits as well.
TEST_F(CorvaneTest, TheChosenPathGivesTheBitsOfOneAtATime) {
  for (const auto& [k, v] : kAllValues) connectValue(k, v);
  records.lightList.lights.clear();
  // 29 lights fill one batch of 16 and leave 13, which is a multiple of neither four nor eight, so
  // full groups and a partial one both occur.
  for (int i = 0; i < 29; ++i) {
    const float f = static_cast<float>(i);
    records.lightList.lights.push_back({{1.0f, 0.9f - 0.01f * f, 0.2f}, {0.5f, 0.1f, 0.7f},
                                        {0.3f * f - 2.0f, 1.0f - 0.1f * f, 0.5f + 0.05f * f}, 1, true});
  }
  // Goes through the public call and so uses the path picked at load, including one forced by
  // PBR_LANES.
  const LightingResult chosen = light();
  LightingResult oneByOne = records.freshResult();
  static_cast<const TCorvane&>(*shader.shader.get()).computeLightingOneByOne(oneByOne, records.context);
  EXPECT_TRUE(sameColor(chosen.diffuse, oneByOne.diffuse));
  EXPECT_TRUE(sameColor(chosen.specular, oneByOne.specular));
}

}  // namespace
