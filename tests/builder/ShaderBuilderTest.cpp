// The shader tree the folder import builds, as the host records it: the
// build order with and without metalness and normal textures, the records
// handed over with each texture, the normal map's path around
// newTextureMapNode, the wrapper at the root, and refused components.
#include <gtest/gtest.h>

#include <cstring>

#include "PBRContract.h"
#include "FolderImportHarness.h"
#include "SessionTest.h"
#include "scene/HostNodes.h"

using namespace buildertest;

namespace {

// Comparing codes as text lets a failed expectation print names such as "Crvl" instead of plain
// numbers. Order and duplicates are kept, so a component asked for twice shows up as two entries.
std::vector<std::string> codes(const std::vector<uint32>& requested) {
  std::vector<std::string> out;
  for (uint32 c : requested) out.push_back(host::codeText(c));
  return out;
}

// Null for a null node as well as for a node of another kind, so callers test the result before
// using it.
const host::ComponentNode* component(IHostShaderNode* node) { return dynamic_cast<const host::ComponentNode*>(node); }

// The key's type admits only four characters and the closing NUL; a key of another length does not
// compile. A null node, a node that is no component and a missing key all give null, so calls can
// be chained and checked once at the end. The result is borrowed: the parameter keeps the
// reference.
IHostShaderNode* paramNode(IHostShaderNode* node, const char (&key)[5]) {
  const host::ComponentNode* c = component(node);
  const host::ComponentParam* p = c ? c->param(fourCC(key)) : nullptr;
  return p ? p->node.get() : nullptr;
}

// The surface shader below stuv -> Crvl "Sh00".
host::SurfaceNode* surfaceOf(host::Session& s) {
  // Indexing an empty list would be undefined, so a run that made no master shader answers null
  // here. Breaks further down pass through as null by way of paramNode.
  if (s.scene().masterShaders.empty()) return nullptr;
  IHostShaderNode* lighting = paramNode(s.scene().masterShaders[0]->root.get(), "shch");
  return dynamic_cast<host::SurfaceNode*>(paramNode(lighting, "Sh00"));
}

const host::HostTexture* textureFrom(host::Session& s, const std::string& path) {
  for (const auto& t : s.components().textures)
    if (t->path == path) return t.get();
  return nullptr;
}

// Every test ends with the teardown check of the fixture.
class ShaderBuilder : public testing_support::SessionTest {
 protected:
  // Runs the whole import on `folder` with the preselection as it stands.
  void import(const FixtureFolder& folder) {
    // A failed ASSERT returns only from this helper, not from the test that called it. The tests
    // therefore check their own pointers and counts again before using them.
    ASSERT_EQ(run.start(folder.path()), mcerr::kNoErr);
    EXPECT_TRUE(run.confirmAndPerform());
  }
  // The run is a member and still alive when the test body ends, so it lets go here. Tests with a
  // local FolderImport call release themselves before the teardown.
  void releaseFixture() override { run.release(); }

  FolderImport run{session};
};

struct BuildCase {
  const char* name;
  // Only a view of an array made by the initialiser. That array lives as long as the table it was
  // written in, so use a case by reference and don't keep a copy beyond the table.
  std::initializer_list<std::string> files;
  std::vector<std::string> requested;  // component codes, in the order asked for
  const char* normal;                  // the surface's normal input: JSON of its kind
  const char* reflection;
};

// Each case starts its own session, because requested codes and master shaders would otherwise
// carry over from the case before. Without the fixture, the teardown check has to be made by hand
// at the end of each round.
TEST(ShaderBuilderRuns, FollowsTheBuildOrderForEachTextureSet) {
  const BuildCase cases[] = {
      {"colour only", {"w_albedo.png"}, {"Crvl", "stuv"}, "null", "null"},
      {"metal without normal", {"w_albedo.png", "w_metalness.png"}, {"PBRm", "Crvl", "stuv"}, "null", "\"PBRm\""},
      {"normal without metal", {"w_albedo.png", "w_normal.png"}, {"nmap", "Crvl", "stuv"}, "\"nmap\"", "null"},
      {"normal and metal",
       {"w_albedo.png", "w_normal.png", "w_metalness.png"},
       {"nmap", "PBRm", "PBRn", "Crvl", "stuv"},
       "\"PBRn\"",
       "\"PBRm\""},
  };
  for (const BuildCase& c : cases) {
    SCOPED_TRACE(c.name);
    host::Session s(testing_support::modulePath());
    std::string error;
    ASSERT_TRUE(s.start(error)) << error;
    {
      // The inner block ends the folder and the import before the session is torn down.
      FixtureFolder folder(c.files);
      FolderImport r(s);
      ASSERT_EQ(r.start(folder.path()), mcerr::kNoErr);
      EXPECT_TRUE(r.confirmAndPerform());
      // The whole list must match, so an extra request fails as well as a wrong order. With normal
      // and metalness maps, "nmap" and "PBRm" precede "PBRn", and the wrapper "stuv" comes last.
      EXPECT_EQ(codes(s.components().requestedCodes), c.requested);

      const picojson::value tree = masterShaders(s);
      const picojson::value surface = at(tree, {"0", "root", "params", "shch", "params", "Sh00", "surface"});
      EXPECT_EQ(at(surface, {"normal", "component"}).serialize(), c.normal);
      EXPECT_EQ(at(surface, {"reflection", "component"}).serialize(), c.reflection);
      if (std::string(c.normal) == "\"PBRn\"") {
        // The metal-normal node takes the normal map as "Sh00".
        EXPECT_EQ(at(surface, {"normal", "params", "Sh00", "component"}).serialize(), "\"nmap\"");
        EXPECT_EQ(at(surface, {"normal", "params", "Sh02"}).serialize(),
                  textureJson(folder.file("w_metalness.png"), false));
      }
      // The lighting model's "Sh01" must be filled exactly when the surface has a reflection. For
      // "colour only" both sides are true; for "metal without normal" both are false.
      const picojson::value metalInput = at(tree, {"0", "root", "params", "shch", "params", "Sh01"});
      EXPECT_EQ(metalInput.is<picojson::null>(), std::string(c.reflection) == "null");
      r.release();
    }
    std::vector<std::string> problems;
    EXPECT_EQ(s.teardown(problems), host::Teardown::Clean) << ::testing::PrintToString(problems);
  }
}

TEST_F(ShaderBuilder, HandsEachTextureTheFixedRecordsWithOnlyTheInvertByteVarying) {
  FixtureFolder folder({"w_albedo.png", "w_roughness.png"});
  import(folder);
  // The inverted record expected below holds only while the box is ticked, so the preselection is
  // checked first.
  ASSERT_TRUE(run.isRoughnessTicked());

  const uint8 expected[24] = {0, 0, 1, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0x00, 0x00, 0x80, 0x3F, 0, 0, 0, 0, 0, 0, 0, 0};
  const host::HostTexture* albedo = textureFrom(session, folder.file("w_albedo.png"));
  const host::HostTexture* rough = textureFrom(session, folder.file("w_roughness.png"));
  ASSERT_TRUE(albedo && rough);
  EXPECT_EQ(std::memcmp(albedo->params.bytes, expected, 24), 0);
  uint8 inverted[24];
  std::memcpy(inverted, expected, 24);
  // Byte 11 is the one difference: 0 for the albedo texture, 1 for the roughness texture.
  inverted[11] = 1;
  EXPECT_EQ(std::memcmp(rough->params.bytes, inverted, 24), 0);
  // Loaded from the file object with its type code and options 0.
  EXPECT_EQ(albedo->loadedType, fourCC("PNGf"));
  EXPECT_EQ(albedo->loadOptions, 0);

  // The mapping record of both texture-map nodes.
  const host::SurfaceNode* surface = surfaceOf(session);
  ASSERT_TRUE(surface);
  const uint8 mapping[12] = {1, 0, 0, 0, 0x00, 0x00, 0x80, 0x3F, 0, 0, 0, 0};
  for (int input : {0, 2}) {
    const auto* map = dynamic_cast<const host::TextureMapNode*>(surface->inputs[input].get());
    ASSERT_TRUE(map) << input;
    EXPECT_EQ(std::memcmp(map->mapping.bytes, mapping, 12), 0) << input;
  }
}

TEST(ShaderBuilderRuns, InvertsAGlossinessMapExactlyWhenIsRoughnessIsTicked) {
  for (const bool ticked : {true, false}) {
    SCOPED_TRACE(ticked);
    host::Session s(testing_support::modulePath());
    std::string error;
    ASSERT_TRUE(s.start(error)) << error;
    {
      FixtureFolder folder({"w_roughness.png"});
      FolderImport r(s);
      ASSERT_EQ(r.start(folder.path()), mcerr::kNoErr);
      // Set after start, which leaves the dialog with its preselection, and before the
      // confirmation that uses the box.
      r.dialog.checkBox(fourCC("IsRo"))->checked = ticked;
      EXPECT_TRUE(r.confirmAndPerform());
      const picojson::value surface =
          at(masterShaders(s), {"0", "root", "params", "shch", "params", "Sh00", "surface"});
      EXPECT_EQ(at(surface, {"glossiness"}).serialize(), textureJson(folder.file("w_roughness.png"), ticked));
      r.release();
    }
    std::vector<std::string> problems;
    EXPECT_EQ(s.teardown(problems), host::Teardown::Clean) << ::testing::PrintToString(problems);
  }
}

TEST_F(ShaderBuilder, PutsANormalMapTextureStraightIntoTheNormalMapComponent) {
  FixtureFolder folder({"w_normal.png"});
  import(folder);
  // The normal map is the folder's only file, so a single texture-map node would already be one
  // too many. Adding a colour map to this folder would break the count.
  EXPECT_EQ(session.sceneUtilities().textureMapNodes, 0);
  const host::SurfaceNode* surface = surfaceOf(session);
  ASSERT_TRUE(surface);
  const host::ComponentNode* nmap = component(surface->inputs[3].get());
  ASSERT_TRUE(nmap);
  EXPECT_EQ(nmap->code, pbrcontract::codes::kNormalMap);
  const host::ComponentParam* map = nmap->param(fourCC("TMap"));
  ASSERT_TRUE(map && map->texture);
  EXPECT_EQ(map->texture->path, folder.file("w_normal.png"));
  EXPECT_FALSE(map->texture->invert());
  EXPECT_EQ(nmap->setFlags, std::vector<int32>{1});
}

TEST_F(ShaderBuilder, MakesTheMasterShaderFromTheWrapperAndNamesItAfterTheFolder) {
  // The folder's name differs from the files' "planks" prefix, so the name check below can't pass
  // on a name taken from the files.
  FixtureFolder folder({"planks_albedo.png", "planks_ao.png"}, "Oak Planks");
  import(folder);
  ASSERT_EQ(session.scene().masterShaders.size(), 1u);
  const host::HostMasterShader& master = *session.scene().masterShaders[0];
  // Comparing with an optional makes a master shader without a name fail the check instead of
  // being dereferenced.
  EXPECT_EQ(master.name, std::optional<std::string>("Oak Planks"));
  const host::ComponentNode* wrapper = component(master.root.get());
  ASSERT_TRUE(wrapper);
  EXPECT_EQ(wrapper->code, pbrcontract::codes::kUVWrapper);
  const host::ComponentNode* lighting = component(paramNode(master.root.get(), "shch"));
  ASSERT_TRUE(lighting);
  EXPECT_EQ(lighting->code, pbrcontract::codes::kCorvane);
  // Every lighting-model input the creator owns, in order, and no other.
  std::vector<std::string> keys;
  for (const host::ComponentParam& p : lighting->params) keys.push_back(host::codeText(p.key));
  // "Sh03" is left out on purpose of the expected list: setting it would fail here, as would any
  // reordering.
  EXPECT_EQ(keys, (std::vector<std::string>{"Sh00", "Sh01", "Sh02", "Sh04", "Sh05", "Sh06", "Sh07", "Sh08", "Sh09"}));
  // Nine entries of 1, one for each key above. The parentheses matter: braces would make a list of
  // the two values 9 and 1.
  EXPECT_EQ(lighting->setFlags, std::vector<int32>(9, 1));
  const host::ComponentParam* occlusion = lighting->param(fourCC("Sh02"));
  ASSERT_TRUE(occlusion);
  const auto* occlusionMap = dynamic_cast<const host::TextureMapNode*>(occlusion->node.get());
  ASSERT_TRUE(occlusionMap && occlusionMap->texture);
  EXPECT_EQ(occlusionMap->texture->path, folder.file("planks_ao.png"));
}

// Whatever the host refuses of the tree, the folder import makes no master
// shader and perform says so; the ledger balances.
TEST(ShaderBuilderRuns, MakesNoMasterShaderWhenTheHostRefusesAPartOfTheTree) {
  const struct {
    const char* name;
    uint32 refused;  // a class code; 0 refuses the texture class
  } cases[] = {
      {"lighting model", pbrcontract::codes::kCorvane}, {"wrapper", pbrcontract::codes::kUVWrapper},   {"metal normal", pbrcontract::codes::kMetalNormal},
      {"normal map", pbrcontract::codes::kNormalMap},     {"metal reflection", pbrcontract::codes::kMetal}, {"textures", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    host::Session s(testing_support::modulePath());
    std::string error;
    ASSERT_TRUE(s.start(error)) << error;
    // The texture class has its own switch, so 0 never enters the set of refused codes.
    if (c.refused == 0)
      s.components().refuseTextures = true;
    else
      s.components().refusedCodes.insert(c.refused);
    {
      // These three maps together call for all five components, so every refusal in the table is
      // met. With the albedo map alone, refusing the metal normal would go unnoticed and the
      // import would succeed.
      FixtureFolder folder({"w_albedo.png", "w_normal.png", "w_metalness.png"});
      FolderImport r(s);
      // The refusal is already in force, yet start must still succeed: it shows only when the tree
      // is built.
      ASSERT_EQ(r.start(folder.path()), mcerr::kNoErr);
      EXPECT_FALSE(r.confirmAndPerform());
      EXPECT_TRUE(s.scene().masterShaders.empty());
      r.release();
    }
    std::vector<std::string> problems;
    // Checked after a refusal too, so the parts built before the refused one must have been
    // released.
    EXPECT_EQ(s.teardown(problems), host::Teardown::Clean) << ::testing::PrintToString(problems);
  }
}

}  // namespace
