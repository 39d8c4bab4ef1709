// Material extraction through the import: which entries become materials,
// under which keys their channels are filed, and which documents make the
// whole extraction fail.
#include "SceneTestSupport.h"

namespace {

using scene_test::parseJson;
using scene_test::SceneHostTest;

// Runs documents through the whole import and compares the creator's list and table as JSON text.
// That works because picojson keeps object members sorted by name, so equal content gives equal
// text.
class MaterialExtraction : public SceneHostTest {
 protected:
  // Imports a document and answers {"list": materialList, "table": materialTable}.
  std::string extract(const std::string& document, MCErr expectedStatus = mcerr::kNoErr) {
    // This has to be EXPECT_EQ, since the ASSERT macros cannot be used in a function that returns
    // a value. After a wrong status the list and table are still returned and compared.
    EXPECT_EQ(importText("extract.qmx", document), expectedStatus) << document;
    picojson::array list(creator->materials().begin(), creator->materials().end());
    picojson::object out;
    out["list"] = picojson::value(list);
    out["table"] = creator->table();
    return picojson::value(out).serialize();
  }
};

TEST_F(MaterialExtraction, WorkedExample) {
  ASSERT_EQ(creator->importSceneFile(TMCString(scene_test::fixturePath("worked-example.qmx"))), mcerr::kNoErr);
  EXPECT_EQ(picojson::value(picojson::array(creator->materials().begin(), creator->materials().end())).serialize(),
            R"([{"id":"Torso"}])");
  // The expected text is parsed and serialized again, which removes its layout and puts its
  // members in the same order as the table's.
  EXPECT_EQ(creator->table().serialize(),
            parseJson(R"({"Torso": {"diffuse": {"image": "skin.jpg", "value": [1, 1, 1]},
                                    "normal": {"image": "skin_n.jpg", "value": 0.5},
                                    "shader": {"value": "studio/material/uber_iray"}}})")
                .serialize());
  // The master is named after the material's listed id with " PBR" behind it.
  EXPECT_EQ(masterNames(), std::vector<std::string>{"Torso PBR"});
}

TEST_F(MaterialExtraction, MaterialKeys) {
  struct Case {
    const char* entry;
    const char* listed;  // the list entry's "id", or null when skipped
    const char* filedUnder;
  };
  // A single group is the key, even before a url. With two groups or none the url is next, unless
  // it is null or the text "null", and then the id. A single group that is null skips the entry
  // although it has a url. The list keeps the key as written, so 5 stays a number, while the table
  // files it as text: "#Mat%3A1" loses its "#" and becomes "Mat:1".
  const Case cases[] = {
      {R"("groups": ["A", "B"], "url": "#Mat%3A1")", R"("#Mat%3A1")", "Mat:1"},
      {R"("groups": [], "id": "Skin")", R"("Skin")", "Skin"},
      {R"("id": 5)", "5", "5"},
      {R"("url": "null", "id": "X")", R"("X")", "X"},
      {R"("url": null, "id": "Y")", R"("Y")", "Y"},
      {R"("groups": ["Torso"], "url": "#Other")", R"("Torso")", "Torso"},
      {R"("groups": [null], "url": "#U")", nullptr, ""},
      {R"("id": null)", nullptr, ""},
      {R"("name": "nothing to key by")", nullptr, ""},
  };
  for (const Case& c : cases) {
    // Each case gets the same channel, so a wrong key shows as a channel filed in the wrong place
    // and a skipped entry as an empty table.
    const std::string entry = std::string("{") + c.entry +
                              R"(, "diffuse": {"channel": {"id": "diffuse", "current_value": 0.25}}})";
    const std::string expected =
        c.listed ? std::string(R"({"list":[{"id":)") + c.listed + R"(}],"table":{")" + c.filedUnder +
                       R"(":{"diffuse":{"value":0.25}}}})"
                 : std::string(R"({"list":[],"table":{}})");
    EXPECT_EQ(extract(R"({"scene": {"materials": [)" + entry + "]}}"), expected) << c.entry;
  }
  // Entries that are no objects are skipped.
  EXPECT_EQ(extract(R"({"material_library": [1, "a", null, [], {"id": "L"}]})"),
            R"({"list":[{"id":"L"}],"table":{}})");
}

TEST_F(MaterialExtraction, ChannelsOfAnEntry) {
  // Members are read in byte order ("B" before "a" before "extra" before
  // "z"); later writes win; a user's shader name replaces the type.
  const std::string document = R"({"scene": {"materials": [{"id": "M",
      "z": {"channel": {"id": "Top", "current_value": "z"}},
      "a": {"channel": {"id": "Top", "current_value": "a", "image": "a.png", "image_file": "ignored.png"}},
      "B": {"channel": {"id": "Top", "current_value": "B", "image_file": "b.png"}},
      "extra": [{"type": "studio/material/uber_iray",
                 "brick_settings": {"BrickSetup": {"value": {"BrickUserName": "BrindlecapHairShader"}}},
                 "channels": [{"channel": {"id": "Bump Strength", "current_value": 3, "image_file": null}},
                              {"no_channel": 1}]},
                {"type": "studio/material/other", "channels": []},
                {"brick_settings": {"BrickSetup": {}}}],
      "q": {"channel": {"current_value": 1, "image": null, "image_file": "x.png", "min": 0}},
      "plain": {"id": "not a channel"}}]}})";
  // For "top", "B" writes value "B" and b.png, "a" replaces both, and "z" replaces only the value,
  // so a.png stays. An "image" member hides "image_file" even when it is null, which is why "q"
  // ends without an image. "q" has no id and is filed under "null". The later
  // "studio/material/other" does not displace the user's shader name.
  EXPECT_EQ(extract(document), parseJson(R"({"list": [{"id": "M"}], "table": {"M": {
      "bump": {"value": 3},
      "null": {"value": 1},
      "shader": {"value": "BrindlecapHairShader"},
      "top": {"image": "a.png", "value": "z"}}}})")
                                  .serialize());
}

TEST_F(MaterialExtraction, PassesAndAnimations) {
  // Behind this prefix a url holds the material's key, then ":?", then the channel's path, whose
  // last part says whether the value or the image is set.
  const std::string prefix = "name://@selection#materials/";
  const std::string document = R"({"material_library": [{"id": "S", "d": {"channel": {"id": "diffuse", "current_value": 1}}},
                                                       {"id": "L"}],
      "scene": {"materials": [{"id": "S", "d": {"channel": {"id": "diffuse", "current_value": 2}}},
                              {"id": "S", "e": {"channel": {"id": "Emission Color", "current_value": 3}}}],
        "animations": [
          {"url": ")" + prefix + R"(S:?diffuse/value", "keys": [[0, 7, 8], [1, 9]]},
          {"url": ")" + prefix + R"(S:?extra/studio_material_channels/channels/Normal Map/Current Value", "keys": [[0, 4]]},
          {"url": ")" + prefix + R"(#M%3A1:?glossy/image_file", "keys": [[0, "g.png"]]},
          {"url": ")" + prefix + R"(S:?specular/min", "keys": [[0, 1]]},
          {"url": "elsewhere#materials/S:?diffuse/value", "keys": [[0, 1]]},
          {"url": ")" + prefix + R"(S", "keys": [[0, 1]]},
          {"url": ")" + prefix + R"(S:?opacity/value", "keys": []},
          {"url": ")" + prefix + R"(S:?opacity/value", "keys": [[]]},
          {"url": ")" + prefix + R"(S:?opacity/value"},
          {"keys": [[0, 1]]}]}})";
  // The diffuse of "S" is 1 from the library, 2 from the scene and at last 8, the final element of
  // the first key [0, 7, 8]; the key at time 1 is not used. The list keeps all three "S" entries,
  // library before scene, while the table merges them. "L" has no channels and so no table entry.
  // An animation's key is taken as written, so "#M%3A1" is not decoded. The urls with another
  // prefix, without ":?" or ending in "min", and the animations without a usable first key, change
  // nothing.
  EXPECT_EQ(extract(document), parseJson(R"({"list": [{"id": "S"}, {"id": "L"}, {"id": "S"}, {"id": "S"}],
      "table": {"#M%3A1": {"glossy": {"image": "g.png"}},
                "S": {"diffuse": {"value": 8}, "emission": {"value": 3}, "normal": {"value": 4}}}})")
                                  .serialize());
  // Without "materials" in the scene only the library is listed.
  EXPECT_EQ(extract(R"({"material_library": [{"id": "B"}, {"id": "A"}], "scene": {}})"),
            R"({"list":[{"id":"B"},{"id":"A"}],"table":{}})");
  // The masters of both imports are counted, four from the first document and two from the second,
  // whereas the list and table hold the latest import only.
  EXPECT_EQ(masterNames(), (std::vector<std::string>{"S PBR", "L PBR", "S PBR", "S PBR", "B PBR", "A PBR"}));
}

// Each member whose shape the walk relies on, given the wrong kind: the
// extraction fails as a whole, even for the materials read before, and the
// import converts nothing.
TEST_F(MaterialExtraction, MalformedMembersFailTheWholeExtraction) {
  // The line between skipping and failing is fine: an entry of "materials" that is no object is
  // passed over, but an entry of "extra", "channels" or "animations" that is none fails. Likewise
  // "materials" may be absent but not null.
  const char* scenes[] = {
      R"(5)",
      R"("scene")",
      R"({"materials": {}})",
      R"({"materials": null})",
      R"({"animations": {"url": "u", "keys": []}})",
      R"({"materials": [{"id": "M", "extra": [5]}]})",
      R"({"materials": [{"id": "M", "extra": [{"channels": {}}]}]})",
      R"({"materials": [{"id": "M", "extra": [{"channels": [5]}]}]})",
      R"({"materials": [{"id": "M", "extra": [{"channels": [{"channel": []}]}]}]})",
      R"({"materials": [{"id": "M", "extra": [{"brick_settings": 1}]}]})",
      R"({"materials": [{"id": "M", "extra": [{"brick_settings": {"BrickSetup": []}}]}]})",
      R"({"materials": [{"id": "M", "extra": [{"brick_settings": {"BrickSetup": {"value": "v"}}}]}]})",
      R"({"materials": [{"id": "M", "diffuse": {"channel": "diffuse"}}]})",
      R"({"animations": [5]})",
      R"({"animations": [{"url": "u", "keys": 5}]})",
      R"({"animations": [{"url": "u", "keys": [5]}]})",
  };
  for (const char* scene : scenes) {
    const std::string document =
        std::string(R"({"material_library": [{"id": "Before", "d": {"channel": {"id": "d", "current_value": 1}}}],)"
                    R"( "scene": )") +
        scene + "}";
    // "Before" comes from the library and is well formed, so an empty result shows that materials
    // already read are dropped as well.
    EXPECT_EQ(extract(document, mcerr::kNotCarriedOut), R"({"list":[],"table":{}})") << scene;
  }
  // Checked once after the loop, as masters add up over the imports of a test: a single one from
  // any of the documents would show here.
  EXPECT_TRUE(masterNames().empty());
}

}  // namespace
