// The creator's slot rules on the module code linked in, with the headless
// host providing the services: fallbacks, emptying before refilling, reset.
#include <gtest/gtest.h>

#include "PBRContract.h"
#include "FolderImportHarness.h"
#include "SessionTest.h"
#include "scene/HostNodes.h"
#include "builder/PRBShaderCreator.h"

using namespace buildertest;

namespace {

// Fills a shader creator's node slots with textures and constants, builds shader trees from them
// in a headless session, and checks which slots are filled before and after. A derived class makes
// the slots public, so a test can pass one to loadTextureNode or makeValueNode and then inspect
// it. buildShaderTree turns the channel slots into the surface, lighting and master slots and adds
// the master shader to the session's scene. A refused lighting step leaves the lighting and master
// slots as they were, so a test that needs them empty calls reset first.
class OpenCreator : public PRBShaderCreator {
 public:
  using PRBShaderCreator::colorNode;
  using PRBShaderCreator::glossinessNode;
  using PRBShaderCreator::lightingShader;
  using PRBShaderCreator::masterShader;
  using PRBShaderCreator::metalReflectionNode;
  using PRBShaderCreator::metalnessNode;
  using PRBShaderCreator::normalNode;
  using PRBShaderCreator::occlusionNode;
  using PRBShaderCreator::reflectivityNode;
  using PRBShaderCreator::surfaceShader;

  // The list is kept by hand: a node slot added to the creator has to be added here too, or the
  // reset test will not notice it. The master shader is not in it, so tests check that slot
  // separately. The pointers refer to members of this creator and are valid only while it lives.
  std::vector<const NodeSlot*> filledNodeSlots() const {
    std::vector<const NodeSlot*> filled;
    for (const NodeSlot* slot : {&surfaceShader, &colorNode, &reflectivityNode, &glossinessNode, &normalNode,
                                 &occlusionNode, &metalnessNode, &metalReflectionNode, &subsurfaceAmountNode,
                                 &subsurfaceColorNode, &opacityNode, &emissionNode, &refractionNode,
                                 &refractionIndexNode, &lobe2GlossinessNode, &lobeRatioNode, &topCoatWeightNode,
                                 &topCoatGlossinessNode, &lightingShader})
      if (*slot) filled.push_back(slot);
    return filled;
  }
};

// An empty slot passes a null pointer on, which the tests expect to be printed as null.
std::string described(const PRBShaderCreator::NodeSlot& slot) { return host::describeNode(slot.get()).compact(); }

class ShaderCreator : public testing_support::SessionTest {
 protected:
  ShaderCreator() : SessionTest(testing_support::linkedModule()) {}
  // Drops the creator, and with it the references in its slots, while the session in the base
  // class still exists.
  void releaseFixture() override { creator.reset(); }
  // Held in an optional so that releaseFixture can destroy it before the fixture itself goes;
  // in_place builds it once the SessionTest base is ready.
  std::optional<OpenCreator> creator{std::in_place};
};

// Negative zero compares equal to zero, so it counts as a fallback of zero or more and becomes a
// constant that keeps its sign.
TEST_F(ShaderCreator, MissingFileBecomesAConstantOnlyForFallbacksOfZeroOrMore) {
  FixtureFolder folder({"w_albedo.png"});
  const TMCString missing(folder.file("w_missing.png"));
  const struct {
    real32 fallback;
    const char* node;
  } cases[] = {{0.0f, "{\"value\": 0}"}, {1.0f, "{\"value\": 1}"}, {0.5f, "{\"value\": 0.5}"}, {-1.0f, "null"},
               {-0.0f, "{\"value\": -0}"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fallback);
    // A slot already filled is emptied first, so a negative fallback leaves nothing.
    creator->loadTextureNode(TMCString(folder.file("w_albedo.png")), false, false, -1.0f, creator->colorNode);
    // Without a filled slot here, the null expected for the fallback of -1 would not show that the
    // slot had been emptied.
    ASSERT_TRUE(creator->colorNode);
    creator->loadTextureNode(missing, false, false, c.fallback, creator->colorNode);
    EXPECT_EQ(described(creator->colorNode), c.node);
  }
  // Five cases each load w_albedo.png once, which gives 5; the textures stay listed after their
  // slots were refilled.
  EXPECT_EQ(session.components().textures.size(), 5u);  // none for the missing file
}

TEST_F(ShaderCreator, ResetEmptiesEverySlot) {
  FixtureFolder folder({"w_albedo.png", "w_normal.png", "w_metal.png"});
  creator->loadTextureNode(TMCString(folder.file("w_albedo.png")), false, false, 1.0f, creator->colorNode);
  creator->makeValueNode(0.2f, creator->reflectivityNode);
  // The file is missing but the fallback is 1, so this slot holds a constant and still counts as
  // one of the five filled channels.
  creator->loadTextureNode(TMCString(folder.file("w_missing.png")), false, false, 1.0f, creator->glossinessNode);
  creator->loadTextureNode(TMCString(folder.file("w_normal.png")), false, true, -1.0f, creator->normalNode);
  creator->loadTextureNode(TMCString(folder.file("w_metal.png")), false, false, -1.0f, creator->metalnessNode);
  creator->buildShaderTree(1.0f, static_cast<IHostScene*>(&session.scene()), TMCString("set"), true);
  ASSERT_EQ(session.scene().masterShaders.size(), 1u);
  // The test never fills the metal reflection slot itself; the build does, with a metalness
  // texture present.
  EXPECT_EQ(creator->filledNodeSlots().size(), 8u);  // surface, 5 channels, metal reflection, lighting
  EXPECT_TRUE(creator->masterShader);
  creator->reset();
  EXPECT_TRUE(creator->filledNodeSlots().empty());
  EXPECT_FALSE(creator->masterShader);
  // The master shader belongs to the scene and outlives the creator's reference.
  EXPECT_EQ(session.scene().masterShaders[0]->name, std::optional<std::string>("set"));
}

TEST_F(ShaderCreator, UnwrappedLightingShaderIsTheRootAndTheSlotsGoWithTheCreator) {
  creator->makeValueNode(0.5f, creator->colorNode);
  creator->buildShaderTree(2.0f, static_cast<IHostScene*>(&session.scene()), TMCString("plain"), false);
  ASSERT_EQ(session.scene().masterShaders.size(), 1u);
  // The cast gives null if the root is another kind of node, so it must be checked before the code
  // is read.
  const auto* root = dynamic_cast<const host::ComponentNode*>(session.scene().masterShaders[0]->root.get());
  ASSERT_TRUE(root);
  EXPECT_EQ(root->code, pbrcontract::codes::kCorvane);
  EXPECT_EQ(creator->lightingShader.get(), session.scene().masterShaders[0]->root.get());
  const picojson::value surface = at(masterShaders(session), {"0", "root", "params", "Sh00", "surface"});
  EXPECT_EQ(at(surface, {"normalStrength"}).serialize(), "2");
  EXPECT_EQ(at(surface, {"color", "value"}).serialize(), "0.5");
  // A target that is not the scene makes no master shader and names nothing:
  // the host's refusal ends the build.
  creator->reset();
  // The slots were reset just before, so the empty master slot below shows that this build stored
  // nothing; the one master shader counted is still "plain".
  EXPECT_THROW(creator->buildShaderTree(1.0f, nullptr, TMCString("nowhere"), true), TMCException);
  EXPECT_EQ(session.scene().masterShaders.size(), 1u);
  EXPECT_FALSE(creator->masterShader);
}

TEST_F(ShaderCreator, WithoutALightingModelTheLightingAndMasterSlotsKeepWhatTheyHeld) {
  creator->makeValueNode(0.5f, creator->colorNode);
  creator->buildShaderTree(1.0f, static_cast<IHostScene*>(&session.scene()), TMCString("first"), true);
  ASSERT_TRUE(creator->lightingShader);
  ASSERT_TRUE(creator->masterShader);
  // Raw addresses serve for comparison only. The creator's slots keep the nodes alive, so equal
  // addresses later mean the same nodes.
  IHostShaderNode* const lighting = creator->lightingShader.get();
  IHostMasterShader* const master = creator->masterShader.get();
  // From here the host refuses to create the lighting model that the first build used.
  session.components().refusedCodes.insert(pbrcontract::codes::kCorvane);
  // Caught by hand rather than with EXPECT_THROW, because the error code has to be checked as
  // well.
  try {
    creator->buildLightingShader(static_cast<IHostScene*>(&session.scene()), TMCString("second"), true);
    ADD_FAILURE() << "the refusal did not end the build";
  } catch (const TMCException& e) {
    EXPECT_EQ(e.code(), mcerr::kNotCarriedOut);
  }
  EXPECT_EQ(creator->lightingShader.get(), lighting);
  EXPECT_EQ(creator->masterShader.get(), master);
  ASSERT_EQ(session.scene().masterShaders.size(), 1u);
  EXPECT_EQ(session.scene().masterShaders[0]->name, std::optional<std::string>("first"));
}

}  // namespace
