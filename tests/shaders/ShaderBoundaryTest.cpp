// An input node that throws (the host's exception, or std::bad_alloc) while
// a shader samples it: the shader answers the exception's code where it
// answers a status, and a named result elsewhere; nothing leaves it.
#include <gtest/gtest.h>

#include <new>

#include "ShaderTestHost.h"
#include "shaders/PBRSquareRoot.h"
#include "shaders/TCorvane.h"
#include "shaders/TPBRMetal.h"
#include "shaders/TPBRMetalNormal.h"

using namespace shadertest;

namespace {

FakeShaderNode throwingNode(bool outOfMemory) {
  FakeShaderNode node = FakeShaderNode::value(0.5f);
  node.onSample = [outOfMemory](void*) {
    if (outOfMemory) throw std::bad_alloc();
    throw TMCException(mcerr::kHardwareFault, "test node", 0);
  };
  return node;
}

TEST(ShaderBoundary, AThrowingInputGivesTheCodeOrANamedResult) {
  for (const bool outOfMemory : {false, true}) {
    SCOPED_TRACE(outOfMemory ? "bad_alloc" : "host exception");
    const MCErr code = outOfMemory ? mcerr::kOutOfMemory : mcerr::kHardwareFault;
    FakeShaderNode node = throwingNode(outOfMemory);

    HostedShader root{PBRSquareRoot::kClassID};
    root.connect(0, &node);
    real32 value = 7.0f;
    bool auxiliary = false;
    EXPECT_EQ(root.shader->sampleValue(value, auxiliary, nullptr), code);

    HostedShader metal{TPBRMetal::kClassID};
    metal.connect(pbrmetal::kMetalness, &node);
    ReflectionSample reflection{};
    EXPECT_EQ(metal.shader->sampleReflection(reflection, ShadingInput{}), code);

    // No status: the default normal, and the answer 0.
    HostedShader metalNormal{TPBRMetalNormal::kClassID};
    metalNormal.connect(pbrmetalnormal::kMetalness, &node);
    TVector3 vector{5.0f, 5.0f, 5.0f};
    EXPECT_EQ(metalNormal.shader->sampleVector(vector, ShadingInput{}), 0.0f);
    EXPECT_EQ(vector.z, 1.0f);
    EXPECT_EQ(vector.x, 0.0f);

    // No status: the sample is unlit.
    HostedShader lighting{TCorvane::kClassID};
    lighting.connect(corvane::kOcclusion, &node);
    LightingRecords records;
    records.lightList.lights.push_back(referenceLight(1));
    LightingResult result = records.freshResult();
    lighting.shader->computeLighting(result, records.context);
    for (const TColor3& c : {result.ambient, result.diffuse, result.specular, result.lightRatio, result.glow})
      EXPECT_TRUE(c.r == 0.0f && c.g == 0.0f && c.b == 0.0f);
  }
}

}  // namespace
