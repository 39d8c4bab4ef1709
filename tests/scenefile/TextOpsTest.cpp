// The text operations and key normalisation of the scene-file reader.
#include <gtest/gtest.h>

#include "common/AsciiCase.h"
#include "scenefile/MaterialCatalog.h"
#include "scenefile/TextOps.h"

namespace {

// Rows with both flags false run through replaceText and replaceAll, so the copying and the
// in-place version have to agree on them, down to an empty pattern leaving the text as it is.
TEST(TextOps, ReplaceText) {
  struct Case {
    const char* text;
    const char* pattern;
    const char* replacement;
    bool firstOnly;
    bool ignoreCase;
    const char* expected;
  };
  const Case cases[] = {
      {"a%2Bb%2bc", "%2b", "+", false, true, "a+b+c"},
      {"a%2Bb", "%2b", "+", false, false, "a%2Bb"},
      // An inserted replacement is never searched again.
      {"aaa", "a", "aa", false, false, "aaaaaa"},
      {"abab", "ab", "b", false, false, "bb"},
      {"XaX", "x", "Yx", false, true, "YxaYx"},
      {"AbAB", "ab", "x", true, true, "xAB"},
      {"/runtime/a/runtime/", "/runtime/", "/Runtime/", true, false, "/Runtime/a/runtime/"},
      {"#Mat#", "#", "", false, false, "Mat"},
      {"abc", "", "x", false, false, "abc"},
      {"", "a", "b", false, true, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(replaceText(c.text, c.pattern, c.replacement, c.firstOnly, c.ignoreCase), c.expected)
        << c.text << " / " << c.pattern;
    // replaceAll takes no flag for case or for stopping at the first match, so rows that set
    // either have nothing to compare with.
    if (c.firstOnly || c.ignoreCase) continue;
    std::string inPlace = c.text;
    replaceAll(inPlace, c.pattern, c.replacement);
    EXPECT_EQ(inPlace, c.expected) << c.text << " / " << c.pattern;
  }
}

// The offset counts from the start of the first match, not from its end. In the first row the
// colon is at 5, so the result starts at 5 + 2 = 7. In "Torso:" the same offset points past the
// length of 6, and the answer is empty, not an exception. A missing pattern also gives an empty
// string.
TEST(TextOps, TextAfterAndLowerCopy) {
  struct Case {
    const char* text;
    const char* pattern;
    size_t offset;
    const char* expected;
  };
  const Case cases[] = {
      {"Torso:?diffuse/value", ":", 2, "diffuse/value"},
      {"Torso:", ":", 2, ""},
      {"Torso:", ":", 1, ""},
      {"abc", "z", 0, ""},
      {"abcb", "b", 0, "bcb"},
      {"a/b/c", "/", 1, "b/c"},
      {"pre/Runtime/x.png", "/Runtime/", 9, "x.png"},
  };
  for (const Case& c : cases) EXPECT_EQ(textAfter(c.text, c.pattern, c.offset), c.expected) << c.text;
  // Only ASCII letters change. The bytes C3 84 are one UTF-8 letter, and altering either would
  // corrupt it.
  EXPECT_EQ(pbr::lowerCopy("AbZ-[\xC3\x84]09"), "abz-[\xC3\x84]09");
}

// "Base Normal Map Strength" shows the steps: lower case without spaces is
// "basenormalmapstrength", and "normalmap" inside it then shortens to "normal".
TEST(KeyNormalisation, ChannelKeys) {
  const std::pair<const char*, const char*> cases[] = {
      {"Bump Strength", "bump"},
      {"Bump Maximum", "bumpmax"},
      {"Cutout Opacity", "opacity"},
      {"Normal Map", "normal"},
      {"Specular Color", "specular"},
      {"Emission Color", "emission"},
      {"Refraction Strength", "refractionweight"},
      {"Refraction Color", "refraction"},
      {"IOR", "refractionindex"},
      {"Diffuse Color", "diffusecolor"},
      {"Glossy_Roughness", "glossyroughness"},
      {"Normal%20Map", "normal"},
      // Renames apply inside longer names; "ior" only as the whole key.
      {"Base Normal Map Strength", "basenormalstrength"},
      {"prior", "prior"},
      // Removal runs " ", then "_", then "%20".
      {"%2_0map", "map"},
  };
  for (const auto& [name, key] : cases) EXPECT_EQ(MaterialCatalog::normaliseChannelKey(name), key) << name;
}

TEST(KeyNormalisation, PropertiesAndMaterialKeys) {
  const std::pair<const char*, const char*> properties[] = {
      {"Current Value", "value"}, {"current_value", "value"}, {"image_file", "image"},
      {"Image File", "image"},    {"min", "min"},             {"Value", "value"},
  };
  for (const auto& [name, prop] : properties)
    EXPECT_EQ(MaterialCatalog::normalisePropertyName(name), prop) << name;

  // The # signs go before %3A is decoded: "#%3#A" becomes "%3A" and then ":". The match is
  // case-sensitive, so "%3a" stays.
  const std::pair<const char*, const char*> materials[] = {
      {"#Mat%3A1", "Mat:1"}, {"Mat%3a1", "Mat%3a1"}, {"#%3#A", ":"}, {"Skin", "Skin"}};
  for (const auto& [text, key] : materials) EXPECT_EQ(MaterialCatalog::normaliseMaterialKey(text), key) << text;
}

}  // namespace
