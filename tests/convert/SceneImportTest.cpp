// importSceneFile on the headless host: reading in chunks, damaged and
// unreadable files, the channel lookup, and finishing each material.
#include <cmath>

#include "PBRContract.h"
#include "SceneTestSupport.h"
#include "files/HostMemoryFiles.h"

namespace {

using scene_test::parseJson;
using scene_test::SceneHostTest;

using SceneImport = SceneHostTest;

// A document of exactly `size` bytes whose material "Last" is the final
// entry; padding sits in an unrelated member before the materials.
std::string documentOfSize(size_t size, size_t lastIdAt) {
  const std::string head = R"({"pad": ")";
  const std::string middle = R"(", "scene": {"materials": [{"id": "First"}, {"id": "Last)";
  const std::string tail = R"("}]}})";
  std::string padding(lastIdAt - head.size() - middle.size(), ' ');
  std::string idTail(size - lastIdAt - tail.size(), 'x');
  std::string text = head + padding + middle + idTail + tail;
  EXPECT_EQ(text.size(), size);
  return text;
}

TEST_F(SceneImport, ReadsTheWholeFileWhateverTheChunkBoundaries) {
  struct Case {
    size_t size;
    size_t lastIdAt;  // where "Last" starts
  };
  // Exactly one chunk; one byte more; the last id straddling the boundary.
  const Case cases[] = {{1048576, 1048500}, {1048577, 1048500}, {1048577, 1048570}, {3 * 1048576 + 5, 2 * 1048576 - 2}};
  size_t made = 0;
  for (const Case& c : cases) {
    const std::string text = documentOfSize(c.size, c.lastIdAt);
    ASSERT_EQ(importText("chunks.qmx", text), mcerr::kNoErr) << c.size;
    const std::string lastId = "Last" + std::string(c.size - c.lastIdAt - 5, 'x');
    made += 2;
    const std::vector<std::string> names = masterNames();
    ASSERT_EQ(names.size(), made);
    EXPECT_EQ(names[made - 2], "First PBR");
    EXPECT_EQ(names[made - 1], lastId + " PBR") << c.size;
  }
  EXPECT_EQ(session.files().lastStreamMode, 4);
  EXPECT_EQ(session.files().lastStreamFlag, 0);
}

// A damaged text converts what was parsed before the damage and reports
// the import as not carried out.
TEST_F(SceneImport, DamagedTextConvertsWhatPrecedesTheDamage) {
  const std::string two = R"({"scene": {"materials": [{"id": "A"}, {"id": "B"}]}})";
  const std::string sceneOfA = R"("scene": {"materials": [{"id": "A"}]})";
  // The second chunk opens with a NUL.
  const std::string toFirstChunkEnd = R"({"scene": {"materials": [{"id": "A"}, )";
  const std::string cutAtChunk =
      toFirstChunkEnd + std::string(1048576 - toFirstChunkEnd.size(), ' ') + std::string(1, '\0') + R"({"id": "B"}]}})";
  const std::string wholeBeforeChunk = two + std::string(1048576 - two.size(), ' ') + std::string(1, '\0') + "{{{";
  struct Case {
    const char* name;
    std::string text;
    MCErr status;
    std::vector<std::string> made;
  };
  const Case cases[] = {
      {"complete", two, mcerr::kNoErr, {"A PBR", "B PBR"}},
      {"truncated", two.substr(0, two.find("{\"id\": \"B")), mcerr::kNotCarriedOut, {"A PBR"}},
      {"nul ends the text", two + std::string(1, '\0') + "{{{", mcerr::kNoErr, {"A PBR", "B PBR"}},
      {"nul inside", R"({"scene": {"materials": [{"id": "A"},)" + std::string(1, '\0') + R"({"id": "B"}]}})",
       mcerr::kNotCarriedOut, {"A PBR"}},
      {"nul inside, chunks behind it", R"({"scene": {"materials": [{"id": "A"},)" + std::string(1, '\0') +
                                           std::string(1048576, ' ') + R"({"id": "B"}]}})",
       mcerr::kNotCarriedOut, {"A PBR"}},
      {"nul opening the second chunk", cutAtChunk, mcerr::kNotCarriedOut, {"A PBR"}},
      {"nul behind the document", wholeBeforeChunk, mcerr::kNoErr, {"A PBR", "B PBR"}},
      {"trailing garbage", two + "xyz", mcerr::kNoErr, {"A PBR", "B PBR"}},
      {"too deep", R"({"scene": {"materials": [{"id": "A"}]}, "deep": )" + std::string(99, '[') + "[{}]" +
                       std::string(99, ']') + "}",
       mcerr::kNotCarriedOut, {"A PBR"}},
      {"deep but within the limit", R"({"scene": {"materials": [{"id": "A"}]}, "deep": )" + std::string(98, '[') +
                                        "{}" + std::string(98, ']') + "}",
       mcerr::kNoErr, {"A PBR"}},
      {"very deep", R"({"scene": {"materials": [{"id": "A"}]}, "deep": )" + std::string(100000, '{'),
       mcerr::kNotCarriedOut, {"A PBR"}},
      {"number out of range", R"({"scene": {"materials": [{"id": "A"}]}, "geometry": [1, 1e400, 2]})",
       mcerr::kNotCarriedOut, {"A PBR"}},
      // Damage in a member that is read but not kept still ends the parse.
      {"syntax error before the scene", R"({"geometry": [1, 2,, 3], )" + sceneOfA + "}", mcerr::kNotCarriedOut, {}},
      {"too deep before the scene", R"({"deep": )" + std::string(100, '[') + std::string(100, ']') + ", " + sceneOfA + "}",
       mcerr::kNotCarriedOut, {}},
      {"number out of range before the scene", R"({"geometry": [[1, -1e400]], )" + sceneOfA + "}",
       mcerr::kNotCarriedOut, {}},
      {"syntax error in a scene member", R"({"scene": {"materials": [{"id": "A"}], "nodes": [{"a": tru}]}})",
       mcerr::kNotCarriedOut, {"A PBR"}},
      {"empty", "", mcerr::kNotCarriedOut, {}},
      {"top-level array", R"([{"scene": {"materials": [{"id": "A"}]}}])", mcerr::kNotCarriedOut, {}},
      {"error before the first member", "{\"scene\" {}", mcerr::kNotCarriedOut, {}},
      {"binary", std::string("\xff\xfe{\x01", 4), mcerr::kNotCarriedOut, {}},
      // An id that does not end is no id: its first part is not a name.
      {"cut in an id", R"({"scene": {"materials": [{"id": "A"}, {"id": "Lacque)", mcerr::kNotCarriedOut, {"A PBR"}},
      {"cut in a url", R"({"scene": {"materials": [{"id": "A"}, {"id": "B", "url": "#Lac)", mcerr::kNotCarriedOut,
       {"A PBR", "B PBR"}},
      {"lone surrogate in an id", R"({"scene": {"materials": [{"id": "A"}, {"id": "Half\ud800"}, {"id": "C"}]}})",
       mcerr::kNotCarriedOut, {"A PBR"}},
      {"id of a lone surrogate", R"({"scene": {"materials": [{"id": "A"}, {"id": "\ud800"}]}})", mcerr::kNotCarriedOut,
       {"A PBR"}},
      {"surrogate pair", R"({"scene": {"materials": [{"id": "\ud83d\ude00"}]}})", mcerr::kNoErr, {"\xf0\x9f\x98\x80 PBR"}},
  };
  for (const Case& c : cases) {
    const size_t before = session.scene().masterShaders.size();
    EXPECT_EQ(importText("damaged.qmx", c.text), c.status) << c.name;
    std::vector<std::string> names = masterNames();
    names.erase(names.begin(), names.begin() + static_cast<long>(before));
    EXPECT_EQ(names, c.made) << c.name;
  }
}

// A stream that gives out in the middle of the file (a disk or a share that
// fails) ends the import as a failure, whatever text the reads delivered
// before: a document cut where it happens to be complete is no success.
TEST_F(SceneImport, AReadThatFailsIsAFailure) {
  const std::string two = R"({"scene": {"materials": [{"id": "A"}, {"id": "B"}]}}   )";
  const size_t complete = two.find_last_of('}') + 1;
  host::MemoryFileStore store;
  ASSERT_TRUE(store.addFile("/m/failing.qmx", two));
  session.files().useStore(store);
  struct Case {
    size_t failAt;
    size_t readPiece;
    MCErr status;
  };
  const Case cases[] = {{0, 0, mcerr::kNotCarriedOut},        {10, 0, mcerr::kNotCarriedOut},
                        {complete, 0, mcerr::kNotCarriedOut}, {complete, 7, mcerr::kNotCarriedOut},
                        {two.size() - 1, 3, mcerr::kNotCarriedOut}, {two.size(), 0, mcerr::kNoErr},
                        {SIZE_MAX, 5, mcerr::kNoErr}};
  for (const Case& c : cases) {
    store.setFailAfter(c.failAt);
    store.setReadLimit(c.readPiece);
    EXPECT_EQ(creator->importSceneFile(TMCString("/m/failing.qmx")), c.status) << c.failAt << " " << c.readPiece;
  }
  session.files().useStore(host::FileStore::disk());
}

TEST_F(SceneImport, UnreadableFileLeavesTheCreatorUnchanged) {
  ASSERT_EQ(creator->importSceneFile(TMCString(scene_test::fixturePath("worked-example.qmx"))), mcerr::kNoErr);
  const std::string table = creator->table().serialize();
  EXPECT_EQ(creator->importSceneFile(TMCString(::testing::TempDir() + "pbr_scene_missing.qmx")), mcerr::kNotCarriedOut);
  EXPECT_EQ(creator->importSceneFile(TMCString(::testing::TempDir())), mcerr::kNotCarriedOut);
  EXPECT_EQ(creator->table().serialize(), table);
  EXPECT_EQ(creator->materials().size(), 1u);
  EXPECT_EQ(masterNames().size(), 1u);
}

TEST_F(SceneImport, NamesAreTheIdTextAndNeedACurrentContext) {
  ASSERT_EQ(importText("names.qmx", R"({"scene": {"materials": [{"url": "#Mat%3A1"}, {"id": 5}, {"id": "Twin"},
                                                               {"id": "Twin"}, {"id": true}]}})"),
            mcerr::kNoErr);
  EXPECT_EQ(masterNames(), (std::vector<std::string>{"#Mat%3A1 PBR", "5 PBR", "Twin PBR", "Twin PBR", "true PBR"}));

  // No context object: no master shader can be made, and the import says so.
  session.sceneUtilities().context.reset();
  ASSERT_EQ(importText("names.qmx", R"({"scene": {"materials": [{"id": "Lost"}]}})"), mcerr::kNotCarriedOut);
  EXPECT_EQ(masterNames().size(), 5u);
  EXPECT_EQ(creator->materials().size(), 1u);
}

TEST_F(SceneImport, NoMasterShaderMadeIsAFailure) {
  const std::string twoMaterials = R"({"scene": {"materials": [{"id": "A"}, {"id": "B"}]}})";
  // A context without a scene.
  session.context().dropScene();
  EXPECT_EQ(importText("two.qmx", twoMaterials), mcerr::kNotCarriedOut);
  EXPECT_EQ(masterNames().size(), 0u);
}

TEST_F(SceneImport, NoLightingModelIsAFailure) {
  session.components().refusedCodes.insert(pbrcontract::codes::kCorvane);
  EXPECT_EQ(importText("two.qmx", R"({"scene": {"materials": [{"id": "A"}, {"id": "B"}]}})"),
            mcerr::kNotCarriedOut);
  EXPECT_EQ(masterNames().size(), 0u);
}

TEST_F(SceneImport, LookupChannel) {
  ASSERT_EQ(importText("lookup.qmx", R"({"scene": {"materials": [{"url": "#Skin%3A2",
      "a": {"channel": {"id": "Normal Map", "current_value": 0.5, "image": "n.png"}},
      "b": {"channel": {"id": "diffuse", "current_value": [1, 0, 0], "image": "null"}},
      "c": {"channel": {"id": "glossy", "current_value": null}},
      "d": {"channel": {"id": "bump", "image": "b.png"}}}]}})"),
            mcerr::kNoErr);
  using Mode = PBRStudioShaderCreator::LookupMode;
  struct Case {
    const char* material;
    const char* key;
    Mode mode;
    const char* expected;
  };
  const Case cases[] = {
      {R"({"id": "#Skin%3A2"})", "normal", Mode::imageOrValue, R"("n.png")"},
      {R"({"id": "#Skin%3A2"})", "Normal Map", Mode::valueOnly, "0.5"},
      {R"({"id": "Skin:2"})", "normal", Mode::imageOnly, R"("n.png")"},
      {R"({"id": "#Skin%3A2"})", "diffuse", Mode::imageOrValue, "[1,0,0]"},
      {R"({"id": "#Skin%3A2"})", "diffuse", Mode::imageOnly, "null"},
      {R"({"id": "#Skin%3A2"})", "glossy", Mode::imageOrValue, "null"},
      {R"({"id": "#Skin%3A2"})", "bump", Mode::valueOnly, "null"},
      {R"({"id": "#Skin%3A2"})", "bump", Mode::imageOrValue, R"("b.png")"},
      {R"({"id": "#Skin%3A2"})", "missing", Mode::imageOrValue, "null"},
      {R"({"id": "Skin"})", "normal", Mode::imageOrValue, "null"},
      {R"({})", "normal", Mode::imageOrValue, "null"},
      {R"(7)", "normal", Mode::imageOrValue, "null"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(creator->lookupChannel(parseJson(c.material), c.key, c.mode).serialize(), c.expected)
        << c.material << " " << c.key;
}

TEST(ColorLevel, WeightsInSinglePrecision) {
  // 0.1 r + 0.6 g + 0.3 b, each product and each sum rounded to a 32-bit
  // float; a missing or non-numeric element counts as 0. The expected values
  // are the exact floats, written out: worked out in this file instead, a
  // compiler that fuses a multiply and an add (clang does so by default when
  // it folds constants) would expect something else than the module computes.
  const std::pair<const char*, double> cases[] = {
      {"[1, 1, 1]", 1.0},
      {"[0.5, 0.5, 0.5]", 0.5},
      {"[0.2, 0.7, 0.9]", 0x1.6b852p-1},  // fused: 0x1.6b851ep-1
      {"[0.1]", 0x1.47ae16p-7},
      {R"([1, "x", 1, 5])", 0x1.99999ap-2},
      {"[]", 0.0},
      {"0.5", 0.0},
  };
  for (const auto& [color, expected] : cases) EXPECT_EQ(colorLevel(parseJson(color)), expected) << color;
  // Double arithmetic gives another result here: the sum is rounded to float.
  EXPECT_NE(colorLevel(parseJson("[0.2, 0.7, 0.9]")), 0.6 * 0.7 + 0.1 * 0.2 + 0.3 * 0.9);
}

TEST_F(SceneImport, ResetEmptiesEveryChannelSlot) {
  ASSERT_EQ(importText("reset.qmx", R"({"scene": {"materials": [{"id": "A"}]}})"), mcerr::kNoErr);
  creator->reset();
  const PBRStudioShaderCreator::ChannelSlots& s = creator->channelSlots();
  const picojson::value* nulls[] = {
      &s.diffuseMap, &s.diffuseColor, &s.bumpActive, &s.bumpMap, &s.bumpStrength, &s.normalStrength,
      &s.normalMap, &s.glossiness, &s.reflectivityWeightMap, &s.reflectivityWeight, &s.reflectivityMap,
      &s.reflectivity, &s.specularColor, &s.specularColorMap, &s.lobe2Roughness, &s.lobeRatio,
      &s.specularActive, &s.subsurfaceAmount, &s.subsurfaceAmountMap, &s.subsurfaceColor, &s.transmittedColor,
      &s.subsurfaceActive, &s.subsurfaceColorMap, &s.topCoatWeight, &s.topCoatWeightMap, &s.topCoatGlossiness,
      &s.topCoatIsRoughness, &s.lightingModel, &s.opacity, &s.opacityMap, &s.refractionOpacity,
      &s.metallicActive, &s.metallicWeight, &s.metallicWeightMap, &s.emission, &s.refractionWeight,
      &s.refractionColor, &s.refractionIndex};
  for (const picojson::value* slot : nulls) EXPECT_TRUE(slot->is<picojson::null>());
  EXPECT_EQ(s.glossinessIsRoughness.serialize(), "false");
  EXPECT_EQ(s.glossinessSquared.serialize(), "false");
}

}  // namespace
