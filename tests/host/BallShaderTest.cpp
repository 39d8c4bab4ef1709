// What shades a ball, read from its tree's record: the module's lighting
// model at the root or behind the host's "stuv" wrappers, with its top-coat
// inputs; the host's fallback anywhere else.
#include <gtest/gtest.h>

#include "PBRContract.h"
#include "PreviewTestSupport.h"
#include "preview/BallShading.h"

namespace {

namespace pv = host::preview;
using preview_test::TreeMaker;

class BallShaderOf : public preview_test::PreviewSessionTest {};

TEST_F(BallShaderOf, LightingModelAtTheRootOrBehindWrappers) {
  I3DExShader* fallback = tree.fallbackLighting();
  ASSERT_NE(fallback, nullptr);
  IHostShaderNode* weight = tree.value(1.0f);
  IHostShaderNode* gloss = tree.value(0.9f);
  IHostShaderNode* lit = tree.lit(tree.surface(TreeMaker::Surface{}), {{4, weight}, {5, gloss}});
  const auto wrap = [&](IHostShaderNode* inner) {
    return tree.component(pbrcontract::codes::kUVWrapper, {{pbrcontract::params::kWrapped, inner}});
  };
  struct Case {
    const char* name;
    IHostShaderNode* root;
    bool found;  // the tree's own lighting model, with its coat inputs
  };
  const Case cases[] = {
      {"at the root", lit, true},
      {"behind two wrappers", wrap(wrap(lit)), true},
      {"a wrapper around nothing", wrap(nullptr), false},
      {"behind the normal map component", tree.component(pbrcontract::codes::kNormalMap, {{pbrcontract::params::kWrapped, lit}}), false},
      {"a surface without the lighting model", tree.surface(TreeMaker::Surface{}), false},
      {"an empty tree", nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const pv::BallShader shader = pv::ballShaderFor(c.root, fallback);
    EXPECT_EQ(shader.root, c.root);
    if (c.found) {
      EXPECT_NE(shader.lighting, nullptr);
      EXPECT_NE(shader.lighting, fallback);
      EXPECT_EQ(shader.coatWeight, weight);
      EXPECT_EQ(shader.coatGlossiness, gloss);
    } else {
      EXPECT_EQ(shader.lighting, fallback);
      EXPECT_EQ(shader.coatWeight, nullptr);
      EXPECT_EQ(shader.coatGlossiness, nullptr);
    }
  }
}

}  // namespace
