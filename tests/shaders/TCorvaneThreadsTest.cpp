// The lighting model shaded by several render threads at once (built as
// the threaded tests of the shaders, which also run under ThreadSanitizer).
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <thread>
#include <vector>

#include "ShaderTestHost.h"
#include "shaders/TCorvane.h"

using namespace shadertest;

namespace {

// Several render threads shading one instance at once get exactly what one
// thread gets.
TEST(TCorvaneThreads, ConcurrentLightingMatchesOneThread) {
  std::deque<FakeShaderNode> nodes;
  HostedShader shader(TCorvane::kClassID);
  const float values[] = {0.0f, 0.3f, 0.8f, 0.7f, 0.6f, 0.9f, 0.4f, 0.0f, 0.2f, 0.25f};
  for (size_t k = 1; k <= 9; ++k) {
    nodes.push_back(k == corvane::kSubsurfaceColor ? FakeShaderNode::color(0.9f, 0.3f, 0.2f)
                                               : FakeShaderNode::value(values[k]));
    shader.connect(k, &nodes.back());
  }

  constexpr int kThreads = 8;
  constexpr int kSamples = 200;
  // Each thread has its own records (as render threads do); sample s of
  // every thread uses the same inputs.
  auto shadeAll = [&](std::vector<LightingResult>& out) {
    LightingRecords records;
    for (int w : {1, 2, 3}) records.lightList.lights.push_back(referenceLight(w));
    for (int s = 0; s < kSamples; ++s) {
      records.options.useAltLight = static_cast<uint8>(s & 1);
      records.surface.glossiness = 0.1f + 0.004f * static_cast<float>(s);
      records.ray.direction = {0.1f - 0.001f * static_cast<float>(s), -0.2f, -1.0f};
      LightingResult r = records.freshResult();
      shader.shader->computeLighting(r, records.context);
      r.surface = nullptr;
      out.push_back(r);
    }
  };

  std::vector<LightingResult> expected;
  shadeAll(expected);

  std::vector<std::vector<LightingResult>> results(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) threads.emplace_back([&, t] { shadeAll(results[static_cast<size_t>(t)]); });
  for (std::thread& t : threads) t.join();

  for (int t = 0; t < kThreads; ++t) {
    ASSERT_EQ(results[static_cast<size_t>(t)].size(), expected.size());
    EXPECT_EQ(std::memcmp(results[static_cast<size_t>(t)].data(), expected.data(),
                          expected.size() * sizeof(LightingResult)),
              0)
        << "thread " << t;
  }
}

}  // namespace
