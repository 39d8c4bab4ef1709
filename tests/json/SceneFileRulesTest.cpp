// The scene file's rules: the key of a material, the channel keys, and the
// list of channels the mappings read, which check's UNKNOWN_CHANNEL trusts.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "SceneFileRules.h"

namespace {

picojson::object objectOf(const std::string& text) {
  picojson::value v;
  const std::string error = picojson::parse(v, text);
  EXPECT_EQ(error, "");
  return v.get<picojson::object>();
}

TEST(SceneFileRules, AMaterialIsFiledUnderOneGroupElseItsUrlElseItsId) {
  const struct {
    const char* entry;
    const char* key;  // as text
    bool material;
  } cases[] = {
      {R"({"groups": ["G"], "url": "U", "id": "I"})", "G", true},
      {R"({"groups": ["G", "H"], "url": "U", "id": "I"})", "U", true},
      {R"({"url": "null", "id": "I"})", "I", true},
      {R"({"url": null, "id": 7})", "7", true},
      {R"({"groups": []})", "null", true},
      {R"({"name": "N"})", "null", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    const picojson::object entry = objectOf(c.entry);
    EXPECT_EQ(scenerules::isMaterialEntry(entry), c.material);
    EXPECT_EQ(scenerules::materialKey(entry).to_str(), c.key);
  }
}

TEST(SceneFileRules, ChannelIdsAreFiledWithoutCaseSeparatorsOrSynonyms) {
  EXPECT_EQ(scenerules::channelKey("Diffuse Color"), "diffusecolor");
  EXPECT_EQ(scenerules::channelKey("Normal_Map"), "normal");
  EXPECT_EQ(scenerules::channelKey("Bump%20Strength"), "bump");
  EXPECT_EQ(scenerules::channelKey("IOR"), "refractionindex");
  EXPECT_EQ(scenerules::channelKey("Refraction Strength"), "refractionweight");
}

// Every channel the mappings read is in the list, and the list holds no
// other: a mapping that starts reading a channel must say so there.
TEST(SceneFileRules, TheListOfReadChannelsIsWhatTheMappingsRead) {
  const std::regex read(R"((?:read\.(?:value|image|either)\(|lookupChannel\(material, )\"([a-z]+)\")");
  std::set<std::string> inSources;
  for (const auto& file : std::filesystem::directory_iterator(std::string(PBR_SOURCE_DIR) + "/plugin/convert")) {
    std::ifstream in(file.path(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    const std::string source = text.str();
    for (std::sregex_iterator it(source.begin(), source.end(), read), end; it != end; ++it) inSources.insert((*it)[1]);
  }
  const std::set<std::string> listed(std::begin(scenerules::kReadChannels), std::end(scenerules::kReadChannels));
  EXPECT_GT(inSources.size(), 20u);
  EXPECT_EQ(inSources, listed);
}

}  // namespace
