// The layered-material mapping: which channels land in which slots, in
// which glossy-layer form, with which conversions.
#include "MappingTestSupport.h"

namespace mapping_test {
namespace {

// Passed to applyUberMapping as the kind. With it the basemixing value picks the form of the
// glossy layer: 1 fills glossiness and a reflectivity taken from glossyspecular, 0 fills
// roughness, glossyreflectivity and metalness, and 2 or a missing value fills roughness with the
// metallic weight left out.
constexpr const char* kUber = "studio/material/uber_iray";
// With this kind basemixing has no say. A material with basemixing 0 and metallicweight 0.8 still
// ends in the plain roughness form with no metallic slot filled, where kUber would take the
// metallic one.
constexpr const char* kHair = "BrindlecapHairShader";

// What an uber material with no channels leaves in the slots.
constexpr const char* kUberBaseline = R"({"glossinessIsRoughness": false, "glossinessSquared": false,
                                          "subsurfaceActive": false})";

// One row of the table. The members point at string literals, which live as long as the program,
// so the copies the test framework makes of a row stay valid.
struct UberCase {
  // Becomes the last part of the test's name, so it must be unique in the table and hold just
  // letters, digits or underscores.
  const char* name;
  // Chooses the branch of the mapping; the material JSON in the test carries no shader type of its
  // own.
  const char* kind;
  // Keys are the channel ids in lower case without spaces: "Glossy Layered Weight" in a scene file
  // is glossylayeredweight here. Leaving out "value" differs from giving 0 or false:
  // specularlobe2roughness with just an image fills its slot but does not select the two-lobe
  // form.
  const char* channels;  // the material's channels as the extraction files them
  // A null here is an expectation too. Once a glossy layer is mapped, glossinessSquared takes the
  // value of the squared channel, so without that channel the baseline's false has to turn into
  // null.
  const char* slots;     // the slots that differ from kUberBaseline
};

// Found by argument-dependent lookup, so it has to stay in the namespace of UberCase. Without it a
// failing case would be printed as the raw bytes of its pointers.
void PrintTo(const UberCase& c, std::ostream* os) { *os << c.name; }

// Numbers to check when adding a row: bump is divided by 50 (25 gives 0.5) and sssamount by 10 (5
// gives 0.5). Zero acts differently on the two: bump 0 drops the bump image, while sssamount 0
// keeps its own image and drops the subsurface colours. A value in specularlobe2roughness is
// tested before the glossy weight, so reflectivityWeight is then 0.6 from duallobespecularweight
// and not 0.8 from glossylayeredweight. With a top coat in the basemixing 1 form, glossycolor is
// discarded even if no topcoatcolor replaces it, which leaves specularColor null.
const UberCase kUberCases[] = {
    {"NoChannels", kUber, "{}", "{}"},
    {"DiffuseColourAndImage", kUber, R"({"diffuse": {"value": [1, 0.5, 0.5], "image": "d.png"}})",
     R"({"diffuseColor": [1, 0.5, 0.5], "diffuseMap": "d.png"})"},
    {"BumpOf25IsHalfStrengthWithImage", kUber, R"({"bump": {"value": 25, "image": "b.png"}})",
     R"({"bumpStrength": 0.5, "bumpMap": "b.png"})"},
    // 1 / 50 and 3 / 10 as 64-bit numbers (0.019999999552965164 and
    // 0.30000001192092896 in 32 bits).
    {"DivisionsAreOn64BitNumbers", kUber, R"({"bump": {"value": 1}, "sssamount": {"value": 3}})",
     R"({"bumpStrength": 0.02, "subsurfaceAmount": 0.3, "subsurfaceActive": true})"},
    {"BumpOf0ReadsNoImage", kUber, R"({"bump": {"value": 0, "image": "b.png"}})", R"({"bumpStrength": 0})"},
    {"NormalMapIgnoresBump", kUber,
     R"({"normal": {"value": 0.7, "image": "n.png"}, "bump": {"value": 25, "image": "b.png"}})",
     R"({"normalMap": "n.png", "normalStrength": 0.7})"},
    {"TopCoatOpacityAndGlossyColourAreCopied", kUber,
     R"({"topcoatweight": {"value": 0.4, "image": "tw.png"}, "opacity": {"value": 0.5, "image": "o.png"},
         "glossycolor": {"value": [0.2, 0.3, 0.4], "image": "gc.png"}})",
     R"({"topCoatWeight": 0.4, "topCoatWeightMap": "tw.png", "opacity": 0.5, "opacityMap": "o.png",
         "specularColor": [0.2, 0.3, 0.4], "specularColorMap": "gc.png"})"},
    {"TwoLobesWinOverAGlossyLayer", kUber,
     R"({"specularlobe2roughness": {"value": 0.3}, "glossylayeredweight": {"value": 0.8, "image": "gw.png"},
         "basemixing": {"value": 1}, "glossiness": {"value": 0.9}, "roughnesssquared": {"value": true},
         "duallobespecularweight": {"value": 0.6, "image": "w.png"},
         "duallobespecularreflectivity": {"value": [0.5, 0.5, 0.5], "image": "r.png"},
         "specularlobe1roughness": {"image": "l1.png"}, "duallobespecularratio": {"value": 0.25}})",
     R"({"lobe2Roughness": 0.3, "glossinessSquared": true, "reflectivityWeight": 0.6,
         "reflectivityWeightMap": "w.png", "reflectivity": [0.5, 0.5, 0.5], "reflectivityMap": "r.png",
         "glossiness": "l1.png", "glossinessIsRoughness": true, "lobeRatio": 0.25})"},
    {"Lobe2RoughnessImageIsNoTwoLobeForm", kUber, R"({"specularlobe2roughness": {"image": "l2.png"}})",
     R"({"lobe2Roughness": "l2.png"})"},
    {"BaseMixing1WhiteSpecularIsReflectivity1", kUber,
     R"({"glossylayeredweight": {"value": 1, "image": "gw.png"}, "basemixing": {"value": 1},
         "glossiness": {"value": 0.6}, "glossinesssquared": {"value": false},
         "glossyspecular": {"value": [1, 1, 1]}, "glossyroughness": {"value": 0.2}})",
     R"({"reflectivityWeight": 1, "reflectivityWeightMap": "gw.png", "glossiness": 0.6,
         "reflectivity": 1.0})"},
    {"BaseMixing1GreySpecularIsItsLevel", kUber,
     R"({"glossylayeredweight": {"value": 1}, "basemixing": {"value": 1},
         "glossyspecular": {"value": [0.5, 0.5, 0.5], "image": "gs.png"}})",
     R"({"reflectivityWeight": 1, "glossinessSquared": null, "reflectivity": 0.5, "reflectivityMap": "gs.png"})"},
    {"BaseMixing1SpecularImageOnlyIsReflectivity1", kUber,
     R"({"glossylayeredweight": {"value": 1}, "basemixing": {"value": 1},
         "glossyspecular": {"image": "gs.png"}})",
     R"({"reflectivityWeight": 1, "glossinessSquared": null, "reflectivity": 1.0, "reflectivityMap": "gs.png"})"},
    {"BaseMixing1TopCoatColourReplacesGlossyColour", kUber,
     R"({"glossylayeredweight": {"value": 0.5}, "basemixing": {"value": 1},
         "topcoatweight": {"value": 0.4}, "topcoatglossiness": {"value": 0.9},
         "topcoatroughness": {"value": 0.1}, "glossycolor": {"value": [0.2, 0.3, 0.4], "image": "gc.png"}})",
     R"({"reflectivityWeight": 0.5, "glossinessSquared": null, "topCoatWeight": 0.4, "topCoatGlossiness": 0.9,
         "topCoatIsRoughness": false})"},
    {"BaseMixing0IsMetallicRoughness", kUber,
     R"({"glossylayeredweight": {"value": 1}, "basemixing": {"value": 0},
         "glossyroughness": {"value": 0.35}, "roughnesssquared": {"value": true},
         "glossyreflectivity": {"value": [0.5, 0.5, 0.5], "image": "gr.png"},
         "metallicweight": {"value": 0.8, "image": "m.png"}, "topcoatweight": {"value": 1},
         "topcoatroughness": {"image": "tr.png"}, "topcoatglossiness": {"value": 0.9},
         "topcoatcolor": {"value": [1, 0.9, 0.8]}})",
     R"({"reflectivityWeight": 1, "glossiness": 0.35, "glossinessSquared": true, "glossinessIsRoughness": true,
         "reflectivity": [0.5, 0.5, 0.5], "reflectivityMap": "gr.png", "metallicWeight": 0.8,
         "metallicWeightMap": "m.png", "metallicActive": true, "topCoatWeight": 1,
         "topCoatGlossiness": "tr.png", "topCoatIsRoughness": true, "specularColor": [1, 0.9, 0.8]})"},
    {"BaseMixing0WithMetallicWeight0IsNotMetallic", kUber,
     R"({"glossylayeredweight": {"value": 1}, "basemixing": {"value": 0}, "metallicweight": {"value": 0}})",
     R"({"reflectivityWeight": 1, "glossinessSquared": null, "glossinessIsRoughness": true, "metallicWeight": 0})"},
    {"BaseMixing2IsRoughnessWithoutMetalness", kUber,
     R"({"glossylayeredweight": {"value": 1}, "basemixing": {"value": 2}, "glossyroughness": {"value": 0.4},
         "metallicweight": {"value": 0.8}})",
     R"({"reflectivityWeight": 1, "glossiness": 0.4, "glossinessSquared": null, "glossinessIsRoughness": true})"},
    {"MissingBaseMixingIsRoughnessWithoutMetalness", kUber,
     R"({"glossylayeredweight": {"value": 1}, "glossyroughness": {"value": 0.4}, "metallicweight": {"value": 0.8}})",
     R"({"reflectivityWeight": 1, "glossiness": 0.4, "glossinessSquared": null, "glossinessIsRoughness": true})"},
    {"HairShaderIgnoresBaseMixing", kHair,
     R"({"glossylayeredweight": {"value": 1}, "basemixing": {"value": 0}, "glossiness": {"value": 0.9},
         "glossyroughness": {"value": 0.4}, "metallicweight": {"value": 0.8}})",
     R"({"reflectivityWeight": 1, "glossiness": 0.4, "glossinessSquared": null, "glossinessIsRoughness": true})"},
    {"HairShaderWithoutGlossyWeightHasNoGlossyLayer", kHair,
     R"({"glossylayeredweight": {"value": 0, "image": "gw.png"}, "glossyroughness": {"value": 0.4},
         "glossyreflectivity": {"value": 0.5}})",
     R"({"reflectivityWeight": 0})"},
    {"SubsurfaceAmount5IsHalf", kUber,
     R"({"sssamount": {"value": 5, "image": "sa.png"}, "ssscolor": {"value": [1, 0.5, 0.2], "image": "sc.png"},
         "transmittedcolor": {"value": [0.1, 0.2, 0.3], "image": "tc.png"}})",
     R"({"subsurfaceAmount": 0.5, "subsurfaceAmountMap": "sa.png", "subsurfaceColor": [1, 0.5, 0.2],
         "subsurfaceColorMap": "sc.png", "transmittedColor": "tc.png", "subsurfaceActive": true})"},
    {"SubsurfaceAmount0LeavesColoursOut", kUber,
     R"({"sssamount": {"value": 0, "image": "sa.png"}, "ssscolor": {"value": [1, 0.5, 0.2]}})",
     R"({"subsurfaceAmount": 0, "subsurfaceAmountMap": "sa.png"})"},
    {"RefractionTakesImageOrValueAndEmissionIsNeverRead", kUber,
     R"({"refraction": {"value": [1, 1, 1]}, "refractionweight": {"value": 0.5, "image": "rw.png"},
         "refractionindex": {"value": 1.5}, "emission": {"value": [1, 1, 1]}, "lightingmodel": {"value": 2},
         "bumpactive": {"value": true}})",
     R"({"refractionColor": [1, 1, 1], "refractionWeight": "rw.png", "refractionIndex": 1.5})"},
};

// The framework builds a new fixture object for each row, so slots filled by one case cannot reach
// the next.
class UberMapping : public ::testing::TestWithParam<UberCase>, protected CreatorTest {
 protected:
  void SetUp() override { startSession(); }
  // Runs even after a fatal failure in the test body, so the session is ended in that case as
  // well.
  void TearDown() override { endSession(); }
};

// Calls the mapping directly on a hand-made table, with no scene file read, so a failure here
// points at the mapping and not at the extraction.
TEST_P(UberMapping, FillsTheChannelSlots) {
  const UberCase& c = GetParam();
  picojson::object table;
  // The key must equal the id in the material passed below. Channels are looked up by that id, and
  // under another one the mapping would find none.
  table["Mat"] = parseJson(c.channels);
  // Has to come before the mapping, because the material handed to it holds an id and no channels.
  creator->fileTable(picojson::value(table));
  creator->applyUberMapping(parseJson(R"({"id": "Mat"})"), c.kind);
  // The later overlay wins: default slots, then the baseline, then the row. For
  // BaseMixing2IsRoughnessWithoutMetalness, glossinessIsRoughness goes from false to true,
  // glossinessSquared from false to null, and subsurfaceActive stays false. A slot the row does
  // not mention is expected to keep its default or baseline value.
  expectMembers(channelSlotsJson(creator->channels),
                overlaid(overlaid(channelSlotsJson({}), parseJson(kUberBaseline)), parseJson(c.slots)));
}

// The generator replaces the numeric suffix with the row's name, giving
// Cases/UberMapping.FillsTheChannelSlots/NoChannels, so a single row can be picked with a test
// filter and reordering the table renames nothing.
INSTANTIATE_TEST_SUITE_P(Cases, UberMapping, ::testing::ValuesIn(kUberCases),
                         [](const ::testing::TestParamInfo<UberCase>& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace mapping_test
