// The metal, metal-normal and square-root shaders through I3DExShader, and
// the module's per-thread generator.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <thread>

#include "ShaderTestHost.h"
#include "shaders/ModuleRandom.h"
#include "shaders/PBRSquareRoot.h"
#include "shaders/TPBRMetal.h"
#include "shaders/TPBRMetalNormal.h"

using namespace shadertest;

namespace {
// Fixture shared by the three shader types below: the type parameter only picks the class ID to
// host. GoogleTest builds a new fixture for each test, so connections and node settings never
// carry over from one test to the next.
template <class Shader>
class CompanionTest : public ::testing::Test {
 protected:
  FakeShaderNode& connect(size_t k, FakeShaderNode node) {
    // The shader keeps a pointer to the stored node and the test a reference to it. A deque leaves
    // both valid when later nodes are appended; a vector would move its elements as it grows.
    nodes.push_back(node);
    shader.connect(k, &nodes.back());
    return nodes.back();
  }
  // Declared before the shader, so destroyed after it: the shader's node pointers stay valid for
  // its whole life.
  std::deque<FakeShaderNode> nodes;
  HostedShader shader{Shader::kClassID};
};

// ------------------------------------------------------------ metal

using MetalTest = CompanionTest<TPBRMetal>;

// Drops the status that sampleReflection answers. The sample starts zeroed, so a call that wrote
// nothing shows up as black with mode 0.
ReflectionSample reflect(HostedShader& s, ShadingInput input = {}) {
  ReflectionSample r{};
  s.shader->sampleReflection(r, input);
  return r;
}

// White is what any hue gives at lightness 1, and blur 0 is the cube root of roughness 0, so the
// defaults act like metalness 1 and glossiness 1.
TEST_F(MetalTest, WithoutInputsReflectsWhiteUnblurred) {
  const ReflectionSample r = reflect(shader);
  EXPECT_EQ(r.reflectionColor.r, 1.0f);
  EXPECT_EQ(r.reflectionColor.g, 1.0f);
  EXPECT_EQ(r.reflectionColor.b, 1.0f);
  EXPECT_EQ(r.reflectionMode, 1);
  EXPECT_EQ(r.reflectionLevel, 0.85f);
  EXPECT_EQ(r.reflectionBlur, 0.0f);
}

// Example: (0.2, 0.6, 0.4) has lightness 0.4 and saturation 0.4 / 0.8 = 0.5. At metalness 0.3 the
// spread is 0.6 x 0.5 = 0.3 around 0.3, so the channels become 0.15, 0.45 and 0.3, in the same
// order as before.
struct MetalCase {
  TColor3 base;
  float metalness;
  TColor3 expected;
};

// Hue and saturation of the base colour, lightness from the metalness
// (expected values from Python's colorsys).
const MetalCase kMetalCases[] = {
    {{1.0f, 0.0f, 0.0f}, 0.5f, {1.0f, 0.0f, 0.0f}},
    {{0.3f, 0.3f, 0.3f}, 0.7f, {0.7f, 0.7f, 0.7f}},  // grey: (m, m, m)
    {{0.9f, 0.9f, 0.9f}, 0.2f, {0.2f, 0.2f, 0.2f}},
    {{0.2f, 0.6f, 0.4f}, 0.0f, {0.0f, 0.0f, 0.0f}},  // metalness 0: black
    {{0.2f, 0.6f, 0.4f}, 0.3f, {0.15f, 0.45f, 0.3f}},
    {{0.9f, 0.1f, 0.5f}, 0.7f, {0.94f, 0.46f, 0.7f}},
    {{0.3f, 0.5f, 0.9f}, 0.5f, {0.125f, 0.375f, 0.875f}},
    {{1.0f, 1.0f, 0.0f}, 0.25f, {0.5f, 0.5f, 0.0f}},  // red and green tie
    {{1.0f, 0.0f, 1.0f}, 0.8f, {1.0f, 0.6f, 1.0f}},   // red and blue tie
};

// The two nodes are connected once and rewritten for each case, which works because the shader
// samples its inputs again on every call.
TEST_F(MetalTest, RebuildsTheBaseColourAtTheMetalnessLightness) {
  FakeShaderNode& base = connect(0, FakeShaderNode::color(0, 0, 0));
  FakeShaderNode& metal = connect(2, FakeShaderNode::value(0));
  for (const MetalCase& c : kMetalCases) {
    SCOPED_TRACE(::testing::Message() << c.base.r << "," << c.base.g << "," << c.base.b << " m " << c.metalness);
    base.colorOut = {c.base.r, c.base.g, c.base.b, 1.0f};
    metal.valueOut = c.metalness;
    const ReflectionSample r = reflect(shader);
    EXPECT_NEAR(r.reflectionColor.r, c.expected.r, 1e-6f);
    EXPECT_NEAR(r.reflectionColor.g, c.expected.g, 1e-6f);
    EXPECT_NEAR(r.reflectionColor.b, c.expected.b, 1e-6f);
  }
}

// A tree can hand the shader levels outside 0 to 1 (a base colour less a
// refraction weight, an over-bright colour, a glossiness above 1): they are
// read as the nearest level inside, so no finite input gives a NaN or an
// infinity (the colour (0.3, 0, -0.3) used to divide by a lightness of 0).
TEST_F(MetalTest, LevelsOutsideTheUnitRangeAreHeldInsideIt) {
  struct Case {
    TColor3 base;
    float glossiness;
    float metalness;
    TColor3 expected;
    float blur;
  };
  // First row: held to (0.3, 0, 0), the base is a fully saturated red. At lightness 0.2 the spread
  // is 0.4 around 0.2, which gives (0.4, 0, 0). The blur column is the cube root of 1 - glossiness
  // after clamping: 0.5 gives 0.7937005, 1.2 gives 0 and -1 gives 1.
  const Case cases[] = {
      {{0.3f, 0.0f, -0.3f}, 1.0f, 0.2f, {0.4f, 0.0f, 0.0f}, 0.0f},   // as (0.3, 0, 0)
      {{1.5f, 0.5f, 0.5f}, 1.0f, 0.5f, {1.0f, 0.0f, 0.0f}, 0.0f},    // as (1, 0.5, 0.5)
      {{-1.0f, -2.0f, -3.0f}, 0.5f, 0.5f, {0.5f, 0.5f, 0.5f}, 0.7937005f},  // black: grey at m
      {{0.2f, 0.6f, 0.4f}, 1.2f, -0.3f, {0.0f, 0.0f, 0.0f}, 0.0f},   // metalness below 0: black
      {{0.2f, 0.6f, 0.4f}, -1.0f, 1.4f, {1.0f, 1.0f, 1.0f}, 1.0f},   // above 1: white, roughness 1
      {{3e38f, -3e38f, 0.0f}, 1.0f, 0.5f, {1.0f, 0.0f, 0.0f}, 0.0f},
  };
  FakeShaderNode& base = connect(0, FakeShaderNode::color(0, 0, 0));
  FakeShaderNode& gloss = connect(1, FakeShaderNode::value(0));
  FakeShaderNode& metal = connect(2, FakeShaderNode::value(0));
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.base.r << "," << c.base.g << "," << c.base.b << " g " << c.glossiness
                                      << " m " << c.metalness);
    base.colorOut = {c.base.r, c.base.g, c.base.b, 1.0f};
    gloss.valueOut = c.glossiness;
    metal.valueOut = c.metalness;
    const ReflectionSample r = reflect(shader);
    EXPECT_NEAR(r.reflectionColor.r, c.expected.r, 1e-6f);
    EXPECT_NEAR(r.reflectionColor.g, c.expected.g, 1e-6f);
    EXPECT_NEAR(r.reflectionColor.b, c.expected.b, 1e-6f);
    EXPECT_NEAR(r.reflectionBlur, c.blur, 1e-6f);
  }
}

// Compared exactly, not within a tolerance: saturation 1 at lightness 0.5 gives channels of
// exactly 0 and 1, and roughness 1 has a cube root of exactly 1.
TEST_F(MetalTest, PureRedStaysExactlyRed) {
  connect(0, FakeShaderNode::color(1.0f, 0.0f, 0.0f));
  connect(1, FakeShaderNode::value(0.0f));
  connect(2, FakeShaderNode::value(0.5f));
  const ReflectionSample r = reflect(shader);
  EXPECT_EQ(r.reflectionColor.r, 1.0f);
  EXPECT_EQ(r.reflectionColor.g, 0.0f);
  EXPECT_EQ(r.reflectionColor.b, 0.0f);
  EXPECT_EQ(r.reflectionBlur, 1.0f);
}

TEST_F(MetalTest, BlurIsTheCubeRootOfRoughness) {
  FakeShaderNode& gloss = connect(1, FakeShaderNode::value(0.0f));
  EXPECT_EQ(reflect(shader).reflectionBlur, 1.0f);
  gloss.valueOut = 0.3f;
  EXPECT_NEAR(reflect(shader).reflectionBlur, 0.887903994f, 1e-6f);
  // Bit equality ties the shader to a single-precision pow with this exponent. A true cube root
  // function could differ in the last bit.
  EXPECT_EQ(reflect(shader).reflectionBlur, std::pow(1.0f - 0.3f, 0.33333334f));
}

TEST_F(MetalTest, InputsSeeACopyOfTheShadingInput) {
  FakeShaderNode& gloss = connect(1, FakeShaderNode::value(0.5f));
  ShadingInput input{};
  input.u = 0.375f;
  const void* context = nullptr;
  float seenU = 0.0f;
  // For this shader the untyped context points to a ShadingInput. Its field is read inside the
  // callback because the object pointed to need not outlive the call.
  gloss.onSample = [&](void* ctx) {
    context = ctx;
    seenU = static_cast<const ShadingInput*>(ctx)->u;
  };
  reflect(shader, input);
  EXPECT_NE(context, nullptr);
  EXPECT_NE(context, &input);
  EXPECT_EQ(seenU, 0.375f);
}

// ------------------------------------------------------------ metal normal

using MetalNormalTest = CompanionTest<TPBRMetalNormal>;

// The optional answer receives the shader's own return value: 1 after a normal run, 0 when an
// input throws.
TVector3 jittered(HostedShader& s, real32* answer = nullptr) {
  TVector3 v{};
  const real32 a = s.shader->sampleVector(v, ShadingInput{});
  if (answer) *answer = a;
  return v;
}

// The jitter's scale is 0 when glossiness is 1 or metalness is 0. Each half of the test sets one
// of the two while the other would allow jitter, and the normal must come back bit for bit.
TEST_F(MetalNormalTest, SmoothOrNonMetalPassesTheNormalThrough) {
  FakeShaderNode& normal = connect(0, FakeShaderNode::vector(0.6f, 0.0f, 0.8f));
  FakeShaderNode& gloss = connect(1, FakeShaderNode::value(1.0f));
  FakeShaderNode& metal = connect(2, FakeShaderNode::value(1.0f));
  real32 answer = 0.0f;
  TVector3 v = jittered(shader, &answer);
  EXPECT_EQ(answer, 1.0f);
  EXPECT_EQ(v.x, 0.6f);
  EXPECT_EQ(v.y, 0.0f);
  EXPECT_EQ(v.z, 0.8f);
  gloss.valueOut = 0.0f;
  metal.valueOut = 0.0f;
  v = jittered(shader);
  EXPECT_EQ(v.x, 0.6f);
  EXPECT_EQ(v.z, 0.8f);
  // A node without a vector output leaves the default normal.
  normal.kinds = outputkind::kValue | outputkind::kColor;
  v = jittered(shader);
  EXPECT_EQ(v.x, 0.0f);
  EXPECT_EQ(v.z, 1.0f);
  // The third call must not ask the node for a vector, so the count stays at the two calls made
  // while it still offered one.
  EXPECT_EQ(normal.vectorCalls.load(), 2);
}

TEST_F(MetalNormalTest, JittersByTheThreadsSequence) {
  connect(1, FakeShaderNode::value(0.0f));  // k = 0.05 with the default metalness 1
  TVector3 first{};
  std::vector<TVector3> more;
  // A new thread starts the generator at its seed, so the draws are known whatever ran earlier on
  // the test's thread. join() makes the results safe to read afterwards.
  std::thread([&] {
    first = jittered(shader);
    for (int i = 0; i < 500; ++i) more.push_back(jittered(shader));
  }).join();
  // Draws 41, 18467, 6334: (0.5 - e / 32767) x 0.05 added to (0, 0, 1).
  EXPECT_NEAR(first.x, 0.0249374371f, 1e-7f);
  EXPECT_NEAR(first.y, -0.00317926572f, 1e-7f);
  EXPECT_NEAR(first.z, 1.0f + 0.015334788f, 1e-7f);
  for (const TVector3& v : more) {
    EXPECT_LE(std::fabs(v.x), 0.025f);
    EXPECT_LE(std::fabs(v.y), 0.025f);
    EXPECT_LE(std::fabs(v.z - 1.0f), 0.025f);
  }
}

TEST(ModuleRandom, EachThreadStartsFromSeedOne) {
  auto firstThree = [] {
    std::vector<int32> v;
    std::thread([&] {
      for (int i = 0; i < 3; ++i) v.push_back(pbr::nextRandom());
    }).join();
    return v;
  };
  const std::vector<int32> expected{41, 18467, 6334};
  EXPECT_EQ(firstThree(), expected);
  pbr::nextRandom();  // this thread's draws do not disturb a new thread's
  EXPECT_EQ(firstThree(), expected);
  int32 lo = pbr::kRandomMax;
  int32 hi = 0;
  for (int i = 0; i < 100000; ++i) {
    const int32 e = pbr::nextRandom();
    lo = std::min(lo, e);
    hi = std::max(hi, e);
  }
  EXPECT_GE(lo, 0);
  EXPECT_LE(hi, pbr::kRandomMax);
  // Guards against a generator that keeps within the bounds but covers only the lower part of the
  // range.
  EXPECT_GT(hi, 32000);
}

// ------------------------------------------------------------ square root

using SquareRootTest = CompanionTest<PBRSquareRoot>;

real32 root(HostedShader& s, void* context = nullptr) {
  // A square root is never -2, so an output the shader left unwritten cannot pass for a result.
  real32 v = -2.0f;
  bool aux = false;
  s.shader->sampleValue(v, aux, context);
  return v;
}

TEST_F(SquareRootTest, TakesTheRootOfItsInputsValue) {
  EXPECT_EQ(root(shader), 1.0f);
  FakeShaderNode& in = connect(0, FakeShaderNode::value(0.25f));
  // Only the address matters: this shader must hand the host's context pointer to its input
  // unchanged.
  int hostContext = 0;
  void* seen = nullptr;
  in.onSample = [&](void* ctx) { seen = ctx; };
  EXPECT_EQ(root(shader, &hostContext), 0.5f);
  EXPECT_EQ(seen, &hostContext);
  in.valueOut = -4.0f;  // not clamped
  EXPECT_TRUE(std::isnan(root(shader)));
  // With no value output the node is read by its colour's level: 0.1 x 0.5 + 0.6 x 0.2 + 0.3 x 0.9
  // = 0.44.
  in.kinds = outputkind::kColor;
  in.colorOut = {0.5f, 0.2f, 0.9f, 1.0f};
  EXPECT_NEAR(root(shader), std::sqrt(0.44f), 1e-6f);
}
}  // namespace
