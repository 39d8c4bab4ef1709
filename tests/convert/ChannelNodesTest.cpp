// Channel slots to host nodes: each case sets a few channel slots after a
// reset, builds the channel nodes and compares every node slot with the
// tree the host was asked for. Textures live in a temporary folder: "$T/x.png"
// in channel text is a file path there, "@x" in expected text its texture
// node.
#include "MappingTestSupport.h"

namespace mapping_test {
namespace {

// Node slots of a material whose channel slots are all at their reset value.
constexpr const char* kNodeBaseline = R"({"reflectivityNode": {"value": 0.2}, "glossinessNode": {"value": 0}})";

// Written as empty files, so it is enough for a texture to exist. A name that is not listed here,
// such as missing.png, makes a case take the path of an image that could not be loaded. A new
// entry also has to go into the list in expandNodes, without its extension, before expected text
// can refer to it by "@".
const char* const kExistingTextures[] = {"a.png", "b.png", "n.png", "w.png", "o.png"};

// A case states differences only, but all the node slots are compared: a slot that it does not
// mention must still have its baseline value. A case therefore also fails when its channels fill a
// slot they should leave alone.
struct NodeCase {
  // Becomes the last part of the googletest name, so it must be unique in the table and made of
  // letters and digits.
  const char* name;
  // A JSON null here is assigned like any other value and is not the same as leaving the slot out:
  // "glossiness": null replaces the reset value.
  const char* channels;  // channel slots set over their reset values
  // A null expects an empty slot where the baseline has a node. GlossinessOfAnotherKindMakesNoNode
  // needs it, because the baseline holds a glossiness of 0.
  const char* nodes;     // node slots that differ from kNodeBaseline
};

// googletest finds this by argument lookup and calls it to print a parameter. Without it a failure
// would show the raw bytes of the struct.
void PrintTo(const NodeCase& c, std::ostream* os) { *os << c.name; }

// Operand order is part of the expectation, since the arguments are JSON arrays. ReflectivityChain
// reads from the inside out: 0.5, times the weight texture, times 0.8, times the specular colour,
// times the reflectivity texture. An inversion is written as "smin" with 1 as its first operand: a
// roughness of 0.3 is squared to 0.09 and then inverted to 0.91, while one marked as squared is
// inverted directly to 0.7.
const NodeCase kNodeCases[] = {
    {"ResetSlots", "{}", "{}"},
    // Base colour.
    {"DiffuseTextureTimesColour", R"({"diffuseColor": [1, 0.5, 0.5], "diffuseMap": "$T/a.png"})",
     R"({"colorNode": {"op": "smul", "args": ["@a", {"color": [1, 0.5, 0.5]}]}})"},
    {"MissingDiffuseTextureIsOneTimesColour", R"({"diffuseColor": [1, 0.5, 0.5], "diffuseMap": "$T/missing.png"})",
     R"({"colorNode": {"op": "smul", "args": [{"value": 1}, {"color": [1, 0.5, 0.5]}]}})"},
    {"DiffuseTextureAlone", R"({"diffuseColor": 0.5, "diffuseMap": "$T/a.png"})", R"({"colorNode": "@a"})"},
    {"ShortColourArrayCountsMissingAsZero", R"({"diffuseColor": [1, "x"]})",
     R"({"colorNode": {"color": [1, 0, 0]}})"},
    // Reflectivity.
    {"NoPositiveReflectivityIgnoresItsModifiers",
     R"({"reflectivity": 0, "reflectivityWeight": 0.5, "specularColor": [1, 0, 0], "reflectivityMap": "$T/a.png"})",
     "{}"},
    {"ReflectivityChain",
     R"({"reflectivity": 0.5, "reflectivityWeightMap": "$T/w.png", "reflectivityWeight": 0.8,
         "specularColor": [1, 1, 0.999], "reflectivityMap": "$T/a.png", "specularColorMap": "$T/missing.png"})",
     R"({"reflectivityNode": {"op": "smul", "args": [
          {"op": "smul", "args": [
            {"op": "smul", "args": [{"op": "smul", "args": [{"value": 0.5}, "@w"]}, {"value": 0.8}]},
            {"color": [1, 1, 0.999]}]},
          "@a"]}})"},
    {"WhiteSpecularAndUnitWeightLeaveReflectivityAlone",
     R"({"reflectivity": 0.5, "reflectivityWeight": 1, "specularColor": [1, 1, 1]})",
     R"({"reflectivityNode": {"value": 0.5}})"},
    {"BlackSpecularIsSkipped", R"({"reflectivity": 0.5, "specularColor": [0, 0, 0]})",
     R"({"reflectivityNode": {"value": 0.5}})"},
    {"MissingWeightTextureFallsBackToHalf", R"({"reflectivity": 0.5, "reflectivityWeightMap": "$T/missing.png"})",
     R"({"reflectivityNode": {"op": "smul", "args": [{"value": 0.5}, {"value": 0.5}]}})"},
    // Glossiness.
    {"RoughnessIsSquaredAndInverted", R"({"glossiness": 0.3, "glossinessIsRoughness": true})",
     R"({"glossinessNode": {"op": "smin", "args": [{"value": 1},
          {"op": "smul", "args": [{"duplicate": {"value": 0.3}}, {"value": 0.3}]}]}})"},
    {"SquaredRoughnessIsOnlyInverted",
     R"({"glossiness": 0.3, "glossinessIsRoughness": true, "glossinessSquared": true})",
     R"({"glossinessNode": {"op": "smin", "args": [{"value": 1}, {"value": 0.3}]}})"},
    {"NullGlossinessIsZeroWhateverTheSwitches",
     R"({"glossiness": null, "glossinessIsRoughness": true, "glossinessSquared": false})", "{}"},
    {"MissingGlossinessTextureFallsBackToHalf", R"({"glossiness": "$T/missing.png", "glossinessSquared": null})",
     R"({"glossinessNode": {"value": 0.5}})"},
    {"GlossinessOfAnotherKindMakesNoNode", R"({"glossiness": true})", R"({"glossinessNode": null})"},
    // Second lobe.
    {"Lobe2RoughnessIsSquaredAndInverted",
     R"({"lobe2Roughness": 0.3, "lobeRatio": 0.25, "glossinessIsRoughness": true})",
     R"({"lobe2GlossinessNode": {"op": "smin", "args": [{"value": 1},
          {"op": "smul", "args": [{"value": 0.3}, {"value": 0.3}]}]},
         "lobeRatioNode": {"value": 0.25}})"},
    {"Lobe2ImagesAreNotUsed", R"({"lobe2Roughness": "$T/a.png", "lobeRatio": "$T/a.png"})", "{}"},
    // Normal and bump.
    {"NormalMapWinsOverBump", R"({"normalMap": "$T/n.png", "bumpStrength": 0.5, "bumpMap": "$T/b.png"})",
     R"({"normalNode": {"component": "nmap", "params": {"TMap": "@n"}}})"},
    // A product never has an empty operand: an image that could not be
    // loaded leaves the other operand alone.
    {"BumpStrengthWithoutTextureStandsAlone", R"({"bumpStrength": 0.5, "normalMap": "null"})",
     R"({"normalNode": {"value": 0.5}})"},
    {"MissingBumpTextureLeavesTheStrength", R"({"bumpStrength": 0.5, "bumpMap": "$T/missing.png"})",
     R"({"normalNode": {"value": 0.5}})"},
    {"ScaledBump", R"({"bumpStrength": 0.5, "bumpMap": "$T/b.png"})",
     R"({"normalNode": {"op": "smul", "args": ["@b", {"value": 0.5}]}})"},
    {"FullBumpIsUnscaled", R"({"bumpStrength": 1, "bumpMap": "$T/b.png"})", R"({"normalNode": "@b"})"},
    {"NoBumpStrengthNoBump", R"({"bumpStrength": 0, "bumpMap": "$T/b.png"})", "{}"},
    // Metalness.
    {"MetalnessOfWeightOneIsTheTexture",
     R"({"metallicActive": true, "metallicWeight": 1, "metallicWeightMap": "$T/a.png"})",
     R"({"metalnessNode": "@a"})"},
    {"MetalnessWeightTimesTexture",
     R"({"metallicActive": true, "metallicWeight": 0.5, "metallicWeightMap": "$T/a.png"})",
     R"({"metalnessNode": {"op": "smul", "args": [{"value": 0.5}, "@a"]}})"},
    {"MetalnessTextureWithoutNumericWeightStandsAlone",
     R"({"metallicActive": true, "metallicWeight": "x", "metallicWeightMap": "$T/a.png"})",
     R"({"metalnessNode": "@a"})"},
    {"MissingMetalnessTextureKeepsAWeightOfOne",
     R"({"metallicActive": true, "metallicWeight": 1, "metallicWeightMap": "$T/missing.png"})",
     R"({"metalnessNode": {"value": 1}})"},
    {"MissingMetalnessTextureKeepsTheWeight",
     R"({"metallicActive": true, "metallicWeight": 0.5, "metallicWeightMap": "$T/missing.png"})",
     R"({"metalnessNode": {"value": 0.5}})"},
    {"MissingMetalnessTextureWithoutNumericWeightIsNoMetalness",
     R"({"metallicActive": true, "metallicWeight": "x", "metallicWeightMap": "$T/missing.png"})", "{}"},
    {"MetalnessNeedsItsSwitch", R"({"metallicActive": 1, "metallicWeight": 0.5})", "{}"},
    // Subsurface.
    {"SubsurfaceAmountColourAndTint",
     R"({"subsurfaceActive": true, "subsurfaceAmount": 0.5, "subsurfaceAmountMap": "$T/a.png",
         "subsurfaceColor": [1, 0, 0], "subsurfaceColorMap": "$T/b.png", "transmittedColor": [0, 1, 0]})",
     R"({"subsurfaceAmountNode": {"op": "smul", "args": [{"value": 0.5}, "@a"]},
         "subsurfaceColorNode": {"op": "smul", "args": [{"op": "smul", "args": [{"color": [1, 0, 0]}, "@b"]},
                                                        {"color": [0, 1, 0]}]}})"},
    {"SubsurfaceColourTextureAloneAndTintTexture",
     R"({"subsurfaceActive": true, "subsurfaceColorMap": "$T/b.png", "transmittedColor": "$T/a.png",
         "subsurfaceAmountMap": "$T/a.png"})",
     R"({"subsurfaceColorNode": {"op": "smul", "args": ["@b", "@a"]}})"},
    {"SubsurfaceOff", R"({"subsurfaceActive": false, "subsurfaceAmount": 0.5, "subsurfaceColor": [1, 0, 0]})", "{}"},
    // Opacity.
    {"OpacityTextureTimesLevel", R"({"opacity": 0.5, "opacityMap": "$T/o.png"})",
     R"({"opacityNode": {"op": "smul", "args": ["@o", {"value": 0.5}]}})"},
    {"FullOpacityWithTexture", R"({"opacity": 1, "opacityMap": "$T/o.png"})", R"({"opacityNode": "@o"})"},
    {"MissingOpacityTextureLeavesTheLevel", R"({"opacity": 0.75, "opacityMap": "$T/missing.png"})",
     R"({"opacityNode": {"value": 0.75}})"},
    {"OpacityLevel", R"({"opacity": 0.5})", R"({"opacityNode": {"value": 0.5}})"},
    {"FullOpacityMakesNoNode", R"({"opacity": 1})", "{}"},
    {"OpacityTextureNeedsAnOpacity", R"({"opacityMap": "$T/o.png"})", "{}"},
    // Refraction.
    {"RefractionWeightsColourAndMetalness",
     R"({"refractionWeight": 0.8, "refractionColor": [1, 1, 1], "opacity": 0.5, "diffuseColor": [1, 0, 0],
         "metallicActive": true, "metallicWeight": 0.7, "refractionIndex": 1.5})",
     R"({"refractionNode": {"component": "tran", "params": {
           "Sh00": {"op": "smul", "args": [{"value": 0.8}, {"op": "smin", "args": [{"value": 1}, {"value": 0.5}]}]},
           "Sh01": {"color": [1, 1, 1]}, "useA": 0}},
         "colorNode": {"op": "smin", "args": [{"color": [1, 0, 0]},
           {"op": "smul", "args": [{"value": 0.8}, {"op": "smin", "args": [{"value": 1}, {"value": 0.5}]}]}]},
         "metalnessNode": {"op": "smin", "args": [{"value": 0.7},
           {"op": "smul", "args": [{"value": 0.8}, {"op": "smin", "args": [{"value": 1}, {"value": 0.5}]}]}]},
         "refractionIndexNode": {"component": "IORS", "params": {"IORV": 1.5}}})"},
    {"RefractionTexturesWithoutColourUseAlpha",
     R"({"refractionWeight": "$T/w.png", "refractionOpacity": "$T/o.png", "opacity": 0.5})",
     R"({"refractionNode": {"component": "tran", "params": {
           "Sh00": {"op": "smul", "args": ["@w", "@o"]}, "Sh01": null, "useA": 1}}})"},
    {"RefractionWithoutOpacityIsFullyOpaque", R"({"refractionWeight": 0.8, "refractionColor": "$T/a.png"})",
     R"({"refractionNode": {"component": "tran", "params": {
           "Sh00": {"op": "smul", "args": [{"value": 0.8}, {"value": 1}]}, "Sh01": "@a", "useA": 0}}})"},
    {"RefractionOpacityOfAnotherKindLeavesTheOpacity",
     R"({"refractionWeight": 0.8, "refractionOpacity": true, "opacity": 0.5})",
     R"({"refractionNode": {"component": "tran", "params": {
           "Sh00": {"op": "smul", "args": [{"value": 0.8}, {"value": 0.5}]}, "Sh01": null, "useA": 1}}})"},
    {"MissingRefractionTexturesTakeNothingFromTheColour",
     R"({"refractionWeight": "$T/missing.png", "refractionOpacity": "$T/missing.png", "diffuseColor": [1, 0, 0]})",
     R"({"refractionNode": {"component": "tran", "params": {"Sh00": null, "Sh01": null, "useA": 1}},
         "colorNode": {"color": [1, 0, 0]}})"},
    {"MissingRefractionWeightTextureIsTheOpacity",
     R"({"refractionWeight": "$T/missing.png", "opacity": 0.5, "diffuseColor": [1, 0, 0]})",
     R"({"refractionNode": {"component": "tran", "params": {
           "Sh00": {"op": "smin", "args": [{"value": 1}, {"value": 0.5}]}, "Sh01": null, "useA": 1}},
         "colorNode": {"op": "smin", "args": [{"color": [1, 0, 0]},
           {"op": "smin", "args": [{"value": 1}, {"value": 0.5}]}]}})"},
    {"MissingTopCoatWeightTextureLeavesTheWeight",
     R"({"topCoatWeight": 0.5, "topCoatWeightMap": "$T/missing.png"})",
     R"({"topCoatWeightNode": {"value": 0.5}})"},
    {"RefractionWeightOfZeroMakesNoRefraction",
     R"({"refractionWeight": 0, "refractionColor": [1, 1, 1], "opacity": 0.5})",
     R"({"opacityNode": {"value": 0.5}})"},
    {"RefractionWeightTextNullIsNotGiven", R"({"refractionWeight": "null"})", "{}"},
    {"RefractionIndexImageIsNotUsed", R"({"refractionIndex": "$T/a.png"})", "{}"},
    // Emission.
    {"EmissionTexture", R"({"emission": "$T/a.png"})", R"({"emissionNode": "@a"})"},
    {"EmissionColour", R"({"emission": [1, 0.5, 0]})", R"({"emissionNode": {"color": [1, 0.5, 0]}})"},
    {"EmissionLevel", R"({"emission": 0.25})", R"({"emissionNode": {"value": 0.25}})"},
    {"EmissionOfAnotherKind", R"({"emission": true})", "{}"},
    // Top coat.
    {"TopCoatWeightTextureAndInvertedRoughness",
     R"({"topCoatWeight": 0.5, "topCoatWeightMap": "$T/a.png", "topCoatGlossiness": 0.3,
         "topCoatIsRoughness": true})",
     R"({"topCoatWeightNode": {"op": "smul", "args": ["@a", {"value": 0.5}]},
         "topCoatGlossinessNode": {"value": 0.7}})"},
    {"TopCoatGlossinessTextureInverted",
     R"({"topCoatWeight": 1, "topCoatGlossiness": "$T/b.png", "topCoatIsRoughness": true})",
     R"({"topCoatWeightNode": {"value": 1},
         "topCoatGlossinessNode": {"op": "smin", "args": [{"value": 1}, "@b"]}})"},
    {"TopCoatGlossinessAsIs", R"({"topCoatWeight": 1, "topCoatGlossiness": 0.3})",
     R"({"topCoatWeightNode": {"value": 1}, "topCoatGlossinessNode": {"value": 0.3}})"},
    // 1 - 0.42371686846861634 rounds differently in 32 and 64 bits.
    {"TopCoatRoughnessIsInvertedIn32Bits",
     R"({"topCoatWeight": 1, "topCoatGlossiness": 0.42371686846861634, "topCoatIsRoughness": true})",
     R"({"topCoatWeightNode": {"value": 1}, "topCoatGlossinessNode": {"value": 0.5762830972671509}})"},
    {"TopCoatWeightThatIsZeroAsAFloatMakesNoTopCoat", R"({"topCoatWeight": 1e-50, "topCoatGlossiness": 0.3})",
     "{}"},
};

// CreatorTest brings the session and the creator, TestWithParam the current case. CreatorTest is
// not the googletest base here, so SetUp and TearDown have to start and end the session
// themselves.
class ChannelNodes : public ::testing::TestWithParam<NodeCase>, protected CreatorTest {
 protected:
  // The files have to be on disk before the nodes are built, because a texture that is not there
  // changes the expected tree.
  void SetUp() override {
    for (const char* name : kExistingTextures) textures.write(name, "");
    startSession();
  }
  void TearDown() override { endSession(); }

  // The path is put into the text before it is parsed, so it ends up inside JSON string values
  // exactly as the folder reports it.
  std::string expand(const char* text) const { return replaceAll(text, "$T", textures.path()); }
  // Works in two steps whose order matters. First "@a", quotes included, becomes the object
  // {"texture": "$T/a.png", "invert": false}; then expand turns the "$T" that this step has just
  // added into the folder. Expanding the folder first would leave "$T" in the texture paths.
  std::string expandNodes(const char* text) const {
    std::string s = text;
    // The quotes are part of the searched text, so a whole JSON string is replaced by an object
    // and no longer string that merely contains "@a" is affected.
    for (const char* name : {"a", "b", "n", "w", "o"})
      s = replaceAll(s, std::string("\"@") + name + "\"",
                     std::string(R"({"texture": "$T/)") + name + R"(.png", "invert": false})");
    return expand(s.c_str());
  }

  // A member, so the folder is still there while TearDown ends the session, and it is destroyed
  // with the fixture afterwards.
  TempFolder textures{"channel-nodes"};
};

// Runs once per case: assign the channel slots, build, then compare the result with three layers
// of expectations. It relies on a creator whose channels are still at their reset values, which
// each test gets from its own session.
TEST_P(ChannelNodes, BuildsTheNodeSlots) {
  const NodeCase& c = GetParam();
  const picojson::value channels = parseJson(expand(c.channels));
  // The table pairs each slot name with a pointer to member, so the loop reaches every slot
  // without naming one. Slots absent from the case keep their reset value.
  for (const auto& [name, member] : channelSlotTable())
    if (channels.contains(name)) creator->channels.*member = channels.get(name);
  // The loop above goes by the table and would pass over a misspelled name in silence, leaving the
  // case to test reset values. This one goes by the names in the case and reports any that the
  // table does not have.
  for (const auto& [name, value] : channels.get<picojson::object>()) {
    bool known = false;
    for (const auto& slot : channelSlotTable()) known = known || slot.first == name;
    EXPECT_TRUE(known) << "no channel slot " << name;
  }

  // One call builds all the slots, because they depend on each other. With a refraction weight of
  // 0.8 and an opacity of 0.5 the refraction share is 0.8 * (1 - 0.5) = 0.4; the same tree goes
  // into the refraction node and is the second operand for the base colour and the metalness. The
  // opacity is then used up and makes no node of its own, whereas a refraction weight of 0 leaves
  // it as the opacity node.
  creator->buildChannelNodes();

  // What stands in for a missing texture depends on the slot. The diffuse texture counts as 1, the
  // reflectivity weight and glossiness textures as 0.5, and bump, opacity, metalness and top coat
  // weight textures drop out so that the number stands alone. The cases with missing.png pin these
  // differences, so one shared fallback would break them.
  const picojson::value built = creator->nodeSlotsJson();
  picojson::object baseline;
  // The slot names come from the built result, each with a null value. A node slot added later is
  // therefore expected to be empty in every case until the baseline or a case says otherwise.
  for (const auto& [name, node] : built.get<picojson::object>()) baseline[name] = picojson::value();
  // Later layers win: null for every slot, then the baseline, then the case. For glossinessNode in
  // GlossinessOfAnotherKindMakesNoNode this gives null, then a value of 0, then null again.
  const picojson::value expected =
      overlaid(overlaid(picojson::value(baseline), parseJson(kNodeBaseline)), parseJson(expandNodes(c.nodes)));
  // Both sides go through the same conversion, so the decimal numbers written in a case and those
  // the creator computed are compared in the same form. TopCoatRoughnessIsInvertedIn32Bits depends
  // on the subtraction itself having been rounded to 32 bits.
  expectMembers(asFloats(built), asFloats(expected));
}

// The lambda puts the case name into the test name, as in
// Cases/ChannelNodes.BuildsTheNodeSlots/ResetSlots, where googletest would otherwise use the
// index. One case can then be picked by a filter that stays valid when the table is reordered.
INSTANTIATE_TEST_SUITE_P(Cases, ChannelNodes, ::testing::ValuesIn(kNodeCases),
                         [](const ::testing::TestParamInfo<NodeCase>& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace mapping_test
