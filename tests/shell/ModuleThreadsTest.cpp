// The module's objects used by several render threads at once (built as the
// threaded tests of the shell, which also run under ThreadSanitizer).
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "LinkedModule.h"
#include "scene/HostComponents.h"
#include "scene/HostLights.h"
#include "session/HostSession.h"

namespace {

// Render threads take and drop references to one shader while they shade
// with it; the counts come out exact.
TEST(ModuleThreads, ReferencesTakenAndDroppedWhileShading) {
  host::Session session{testing_support::modulePath()};
  std::string error;
  ASSERT_TRUE(session.start(error)) << error;
  {
    TMCCountedPtr<I3DExShader> shader = session.create<I3DExShader>(host::classids::kCorvane);
    ASSERT_TRUE(shader);
    host::HostLightList lights;
    lights.lights.push_back(host::HostLight{{1, 1, 1}, {1, 1, 1}, {0, 0, 1}, 1, true});
    lights.lights.push_back(host::HostLight{{0.5f, 0.2f, 0.1f}, {0.5f, 0.2f, 0.1f}, {1, 1, 1}, 2, true});
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
      threads.emplace_back([&] {
        SurfaceSample surface{};
        surface.color = {0.8f, 0.5f, 0.2f, 1};
        surface.normal = {0, 0, 1};
        surface.diffuseFactor = 1;
        RenderOptions options{};
        AmbientSource ambient{{0.1f, 0.1f, 0.1f}};
        RayRecord ray{};
        ray.direction = {0, 0, -1};
        ShadingInput input{};
        const LightingContext context{1, &options, &ambient, &lights, &ray, &input};
        for (int i = 0; i < 2000; ++i) {
          TMCCountedPtr<I3DExShader> mine = shader;
          TMCCountedPtr<IExDataExchanger> part = mine.query<IExDataExchanger>();
          LightingResult result{};
          result.surface = &surface;
          mine->computeLighting(result, context);
        }
      });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(session.module().canUnloadNow(), 1);
    shader.reset();
    EXPECT_EQ(session.module().canUnloadNow(), 0);
  }
  std::vector<std::string> problems;
  EXPECT_EQ(session.teardown(problems), host::Teardown::Clean) << ::testing::PrintToString(problems);
}

}  // namespace
