// The scene text parser: the library's document model and partial
// documents, with nesting and number limits of its own.
#include <gtest/gtest.h>

#include <string>

#include <picojson.h>

#include "scenefile/SceneDocument.h"

namespace {

bool parse(const std::string& text, picojson::value& out) {
  return parseSceneText(text.data(), text.data() + text.size(), out);
}

std::string nested(const std::string& open, const std::string& close, int depth, const std::string& inner) {
  std::string s;
  for (int i = 0; i < depth; ++i) s += open;
  s += inner;
  for (int i = 0; i < depth; ++i) s += close;
  return s;
}

// Every prefix of a document, as a truncated file gives it, parses to what
// the library itself builds, with the same verdict.
TEST(SceneParse, BuildsTheLibrarysPartialDocuments) {
  const std::string text =
      R"({"material_library": [{"id": "A", "x": [1, 2.5, -3e2, true, false, null]}], )"
      R"("scene": {"materials": [{"url": "#B\u00e9", "k": {"a": {}, "b": []}}], "n": "t\"q"}, "z": 1})";
  for (size_t cut = 0; cut <= text.size(); ++cut) {
    const std::string prefix = text.substr(0, cut);
    picojson::value expected;
    const std::string error = picojson::parse(expected, prefix);
    picojson::value actual;
    EXPECT_EQ(parse(prefix, actual), error.empty()) << prefix;
    EXPECT_EQ(actual.serialize(), expected.serialize()) << prefix;
  }
}

TEST(SceneParse, ArraysAndObjectsShareTheNestingLimit) {
  picojson::value v;
  EXPECT_TRUE(parse(nested("[", "]", 100, ""), v));
  EXPECT_TRUE(parse(nested(R"({"a":)", "}", 100, "1"), v));
  EXPECT_TRUE(parse(nested(R"([{"a":)", "}]", 50, "1"), v));

  EXPECT_FALSE(parse(nested(R"({"a":)", "}", 101, "1"), v));
  // The 101st object is where the parse stops: the 100th holds a null.
  const picojson::value* inner = &v;
  for (int depth = 1; depth < 100; ++depth) inner = &inner->get("a");
  ASSERT_TRUE(inner->is<picojson::object>());
  EXPECT_TRUE(inner->get("a").is<picojson::null>());
  EXPECT_TRUE(inner->contains("a"));

  EXPECT_FALSE(parse(nested("[", "]", 101, ""), v));
  EXPECT_FALSE(parse(nested(R"([{"a":)", "}]", 50, "") + "[1]", v));
  EXPECT_FALSE(parse(std::string(200000, '{'), v));
  EXPECT_FALSE(parse(std::string(200000, '['), v));
}

TEST(SceneParse, NumberOutOfRangeEndsTheParseWhereItStands) {
  for (const char* big : {"1e400", "-1e400"}) {
    picojson::value v;
    EXPECT_FALSE(parse(std::string(R"({"a": 1, "b": [2, )") + big + R"(, 3], "c": 4})", v)) << big;
    EXPECT_EQ(v.serialize(), R"({"a":1,"b":[2,null]})");
  }
  picojson::value tiny;
  EXPECT_TRUE(parse("[1e-400]", tiny));
}

}  // namespace
