// The mapping of materials without layers: switch rules, lighting-model
// adjustments, the subsurface preset, roughness against glossiness.
#include <stdexcept>

#include "MappingTestSupport.h"

namespace mapping_test {
namespace {

// What a material with no channels leaves: bump and specular switched off,
// subsurface off.
constexpr const char* kLegacyBaseline = R"({"glossinessIsRoughness": false, "glossinessSquared": false,
                                            "bumpStrength": 0, "reflectivity": 0, "subsurfaceActive": false})";

// One material's channels and the slots they should fill. The name becomes part of the test's
// name, so it must be unique and consist of letters, digits and underscores.
struct LegacyCase {
  const char* name;
  // JSON object of the scene's channels, each with a value, an image or both.
  const char* channels;
  const char* slots;  // the slots that differ from kLegacyBaseline
};

// Found by GoogleTest through the type's namespace; without it a failure would show the struct's
// raw bytes instead of the case name.
void PrintTo(const LegacyCase& c, std::ostream* os) { *os << c.name; }

// Numbers are compared exactly as 64-bit values. A bump of 50 is above 1 and is divided by 100 to
// 0.5, while 0.8 stays; 7 must give the 64-bit 0.07, as a 32-bit quotient would widen to a
// different number. Lighting model 2 halves glossiness 0.8 to 0.4 and specular 0.6 to 0.3, sets
// bump to 1 and replaces the subsurface channels with its preset, whose amount is 0.1 as a widened
// 32-bit float. A null in the slots undoes a baseline entry, as for bumpStrength beside a normal
// map.
const LegacyCase kLegacyCases[] = {
    {"NoChannels", "{}", "{}"},
    {"LightingModel2IsTheSubsurfacePreset",
     R"({"lightingmodel": {"value": 2}, "subsurfaceactive": {"value": false},
         "subsurfacestrength": {"value": 0.3, "image": "ss.png"}, "subsurfacecolor": {"value": [0, 0, 1]},
         "glossiness": {"value": 0.8}, "specularstrength": {"value": 0.6}, "bump": {"value": 50}})",
     R"({"lightingModel": 2, "subsurfaceActive": true, "subsurfaceAmount": 0.10000000149011612,
         "subsurfaceColor": [0.8, 0.14901960784313725, 0.058823529411764705],
         "glossiness": 0.4, "reflectivity": 0.3, "bumpStrength": 1.0})"},
    {"LightingModel0HalvesAndLeavesSubsurfaceToItsChannels",
     R"({"lightingmodel": {"value": 0}, "subsurfacestrength": {"value": 0.3, "image": "ss.png"},
         "subsurfacecolor": {"value": [1, 0, 0], "image": "sc.png"}, "roughness": {"value": 0.4},
         "normal": {"image": "n.png"}})",
     R"({"lightingModel": 0, "subsurfaceActive": true, "subsurfaceAmount": 0.3, "subsurfaceAmountMap": "ss.png",
         "subsurfaceColor": [1, 0, 0], "subsurfaceColorMap": "sc.png", "glossiness": 0.2,
         "glossinessIsRoughness": true, "normalMap": "n.png", "bumpStrength": 1.0})"},
    {"LightingModelImageDoesNotAdjust",
     R"({"lightingmodel": {"image": "lm.png"}, "glossiness": {"value": 0.8}})",
     R"({"lightingModel": "lm.png", "glossiness": 0.8})"},
    {"BumpOf50IsAPercentage", R"({"bump": {"value": 50, "image": "b.png"}})",
     R"({"bumpStrength": 0.5, "bumpMap": "b.png"})"},
    {"BumpPercentageIsDividedAsA64BitNumber", R"({"bump": {"value": 7}})", R"({"bumpStrength": 0.07})"},
    {"BumpOf0Point8StaysAsItIs", R"({"bump": {"value": 0.8}, "bumpmax": {"value": 2}})",
     R"({"bumpStrength": 0.8, "normalStrength": 2})"},
    {"BumpSwitchedOffIgnoresItsImage",
     R"({"bumpactive": {"value": false}, "bump": {"value": 50, "image": "b.png"}})",
     R"({"bumpActive": false, "bumpStrength": 0})"},
    {"BumpSwitchOfAnotherKindIsOff", R"({"bumpactive": {"value": 1}, "bump": {"value": 50}})",
     R"({"bumpActive": 1, "bumpStrength": 0})"},
    {"BumpSwitchedOnWithoutStrengthIsFull", R"({"bumpactive": {"value": true}, "bump": {"image": "b.png"}})",
     R"({"bumpActive": true, "bumpStrength": 1.0, "bumpMap": "b.png"})"},
    {"NormalMapReadsNoBumpChannel",
     R"({"normal": {"image": "n.png"}, "bump": {"value": 50}, "bumpactive": {"value": true},
         "bumpmax": {"value": 3}})",
     R"({"normalMap": "n.png", "bumpStrength": null})"},
    {"SpecularColourStrengthBecomesItsLevel",
     R"({"specularstrength": {"value": [0.5, 0.5, 0.5]}, "specular": {"value": [1, 0, 0], "image": "s.png"}})",
     R"({"reflectivity": 0.5, "specularColor": [1, 0, 0], "reflectivityMap": "s.png"})"},
    {"SpecularSwitchedOnKeepsAColourStrength",
     R"({"specularactive": {"value": true}, "specularstrength": {"value": [0.5, 0.5, 0.5]}})",
     R"({"specularActive": true, "reflectivity": [0.5, 0.5, 0.5]})"},
    {"SpecularSwitchedOnWithoutStrengthIsFull", R"({"specularactive": {"value": true}})",
     R"({"specularActive": true, "reflectivity": 1.0})"},
    {"SpecularSwitchedOff",
     R"({"specularactive": {"value": false}, "specularstrength": {"value": 0.7},
         "specular": {"value": [1, 1, 1], "image": "s.png"}})",
     R"({"specularActive": false, "reflectivity": 0})"},
    {"RoughnessOnly", R"({"roughness": {"value": 0.4}})", R"({"glossiness": 0.4, "glossinessIsRoughness": true})"},
    {"GlossinessOnly", R"({"glossiness": {"value": 0.7, "image": "g.png"}})", R"({"glossiness": "g.png"})"},
    // Both present: the scene's roughness is kept, not replaced by 0.
    {"RoughnessWinsOverGlossinessAsRead", R"({"roughness": {"value": 0.4}, "glossiness": {"value": 0.7}})",
     R"({"glossiness": 0.4, "glossinessIsRoughness": true})"},
    {"RoughnessImageWinsOverGlossiness", R"({"roughness": {"image": "r.png"}, "glossiness": {"value": 0.7}})",
     R"({"glossiness": "r.png", "glossinessIsRoughness": true})"},
    {"ReflectionStrengthTurnsMetalnessOn",
     R"({"reflectionstrength": {"value": 0.5, "image": "m.png"}})",
     R"({"metallicActive": true, "metallicWeight": 0.5, "metallicWeightMap": "m.png"})"},
    {"ReflectionSwitchedOff",
     R"({"reflectionactive": {"value": false}, "reflectionstrength": {"value": 0.5}})",
     R"({"metallicActive": false, "metallicWeight": 0.5})"},
    {"SubsurfaceStrengthTurnsItOn", R"({"subsurfacestrength": {"image": "ss.png"}, "subsurfaceactive": {"value": true}})",
     R"({"subsurfaceActive": true, "subsurfaceAmount": 1.0, "subsurfaceAmountMap": "ss.png"})"},
    {"SubsurfaceSwitchedOff",
     R"({"subsurfaceactive": {"value": false}, "subsurfacestrength": {"value": 0.3},
         "subsurfacecolor": {"value": [1, 0, 0]}})",
     R"({"subsurfaceActive": false, "subsurfaceAmount": 0.3})"},
    {"TransparencyRefractionAndEmission",
     R"({"transparency": {"value": 0.5, "image": "t.png"}, "opacity": {"value": 0.3},
         "refraction": {"value": [1, 1, 1], "image": "rc.png"}, "refractionweight": {"value": 1},
         "refractionindex": {"value": 1.33}, "emission": {"value": [1, 0.5, 0]},
         "topcoatweight": {"value": 1}, "glossylayeredweight": {"value": 1}})",
     R"({"opacity": 0.5, "opacityMap": "t.png", "refractionOpacity": 0.3, "refractionColor": "rc.png",
         "refractionWeight": 1, "refractionIndex": 1.33, "emission": [1, 0.5, 0]})"},
};

// Session, creator and material without a GoogleTest base, so that the parameterised suite and the
// plain one below can both inherit it.
class LegacyFixture : protected CreatorTest {
 protected:
  // Files the channels under "Mat", the id that the material below carries; the two must stay the
  // same, or the mapping would not find these channels. The creator must exist already, so
  // startSession has to run first.
  void useChannels(const char* channels) {
    picojson::object table;
    table["Mat"] = parseJson(channels);
    creator->fileTable(picojson::value(table));
  }
  // Has an id and no layers, which is the kind of material this mapping handles.
  const picojson::value material = parseJson(R"({"id": "Mat"})");
};

class LegacyMapping : public ::testing::TestWithParam<LegacyCase>, protected LegacyFixture {
 protected:
  // If the session does not start, the fatal failure inside startSession makes GoogleTest skip the
  // test body, so no test uses a creator that was never made. TearDown still runs.
  void SetUp() override { startSession(); }
  void TearDown() override { endSession(); }
};

// Expected values are stacked: the defaults of an empty ChannelSlots, then the baseline, then the
// case's own slots. For RoughnessOnly, glossiness becomes 0.4 and glossinessIsRoughness changes
// from the baseline's false to true, while bumpStrength stays 0. As every channel slot takes part,
// one that a case does not name must keep its default or baseline value, so unwanted side effects
// fail too.
TEST_P(LegacyMapping, FillsTheChannelSlots) {
  const LegacyCase& c = GetParam();
  useChannels(c.channels);
  creator->applyLegacyMapping(material);
  expectMembers(channelSlotsJson(creator->channels),
                overlaid(overlaid(channelSlotsJson({}), parseJson(kLegacyBaseline)), parseJson(c.slots)));
}

// Names each test after its case rather than its index, so inserting a case does not rename the
// others.
INSTANTIATE_TEST_SUITE_P(Cases, LegacyMapping, ::testing::ValuesIn(kLegacyCases),
                         [](const ::testing::TestParamInfo<LegacyCase>& test) { return std::string(test.param.name); });

// The same set-up without a parameter, for a test that expects an exception and maps twice.
class LegacyMappingErrors : public ::testing::Test, protected LegacyFixture {
 protected:
  void SetUp() override { startSession(); }
  void TearDown() override { endSession(); }
};

// A bump strength that is not a number cannot be compared with 1 once the
// bump is on; without the switch it merely leaves the bump off.
TEST_F(LegacyMappingErrors, NonNumericBumpStrengthIsATypeErrorOnlyWhenSwitchedOn) {
  // The switch is a real true here; a number such as 1 would count as off, and the strength would
  // not be compared.
  useChannels(R"({"bumpactive": {"value": true}, "bump": {"value": "strong"}})");
  EXPECT_THROW(creator->applyLegacyMapping(material), std::runtime_error);

  // The exception may have left some channels filled, so they are cleared before the second
  // mapping.
  creator->reset();
  // With no switch and no normal map the bump is off, so the text is passed over and never treated
  // as a number.
  useChannels(R"({"bump": {"value": "strong"}})");
  EXPECT_NO_THROW(creator->applyLegacyMapping(material));
  // Checks for the number 0: neither the text "strong" nor an unset slot would be equal to it.
  EXPECT_TRUE(creator->channels.bumpStrength == picojson::value(0.0));
}

}  // namespace
}  // namespace mapping_test
