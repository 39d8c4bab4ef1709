// The scene text parser: the library's document model and partial
// documents for what the import reads, everything else read and checked
// but not kept, with nesting and number limits of its own.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include <picojson.h>

#include "scenefile/NumberArrays.h"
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

// Of a document, what the import reads: the top level's "scene" and
// "material_library", and of "scene" its "materials" and "animations". A
// top level or "scene" that is an array offers nothing and stays empty.
picojson::value readPart(const picojson::value& v, bool topLevel) {
  if (v.is<picojson::array>()) return picojson::value(picojson::array());
  if (!v.is<picojson::object>()) return v;
  picojson::object kept;
  for (const auto& [name, member] : v.get<picojson::object>()) {
    if (topLevel && name == "scene") kept[name] = readPart(member, false);
    else if (topLevel ? name == "material_library" : name == "materials" || name == "animations")
      kept[name] = member;
  }
  return picojson::value(kept);
}

// Where a prefix ends inside a string value (not a member name), the
// position of that string's opening quote; otherwise the prefix's length.
size_t beforeOpenString(const std::string& prefix) {
  std::vector<char> open;  // '{' or '['
  bool inString = false, escaped = false, expectName = false, nameString = false;
  size_t quote = 0;
  for (size_t i = 0; i < prefix.size(); ++i) {
    const char c = prefix[i];
    if (inString) {
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') inString = false;
      continue;
    }
    if (c == '"') {
      inString = true;
      nameString = expectName;
      expectName = false;
      quote = i;
    } else if (c == '{' || c == '[') {
      open.push_back(c);
      expectName = c == '{';
    } else if (c == '}' || c == ']') {
      if (!open.empty()) open.pop_back();
    } else if (c == ',') {
      expectName = !open.empty() && open.back() == '{';
    }
  }
  return inString && !nameString ? quote : prefix.size();
}

// Every prefix of a document, as a truncated file gives it, gets the
// library's verdict, and keeps what the library builds of the members the
// import reads, wherever the cut falls: in those members or in the others.
// A string value the cut falls in is kept as if the cut fell before it: its
// first part would pass for a whole id or path.
TEST(SceneParse, KeepsTheLibrarysPartialDocumentsOfWhatIsRead) {
  const std::string text =
      R"({"asset_info": {"id": "x", "n": [[1.5, -2e-3], {"k": "\ud83d\ude00\n"}], "t": true},)"
      R"( "material_library": [{"id": "A", "x": [1, 2.5, -3e2, true, false, null]}], )"
      R"("scene": {"nodes": [{"g": [0.25, [null, "a\/b"]]}], )"
      R"("materials": [{"url": "#B\u00e9", "k": {"a": {}, "b": []}}], "n": "t\"q", )"
      R"("animations": [{"keys": [[0, 1]]}], "z": {}}, "z": 1})";
  for (size_t cut = 0; cut <= text.size(); ++cut) {
    const std::string prefix = text.substr(0, cut);
    picojson::value full;
    const std::string error = picojson::parse(full, prefix);
    picojson::value unfinished;
    picojson::parse(unfinished, prefix.substr(0, beforeOpenString(prefix)));
    picojson::value actual;
    EXPECT_EQ(parse(prefix, actual), error.empty()) << prefix;
    EXPECT_EQ(actual.serialize(), readPart(unfinished, true).serialize()) << prefix;
  }
}

// Damage the library rejects is found in the members that are not kept as
// well, so the parse stops there.
TEST(SceneParse, SkippedMembersAreCheckedAsTheLibraryChecksThem) {
  const char* damaged[] = {
      R"("\x")", R"("\ud800")", R"("\udc00x")", "\"a\x01\"", "[1,]", "[1 2]", R"({"a" 1})", R"({"a": 1,})",
      "{1: 2}", "-", "1.2.3", "tru", "nul", "[", R"({"a": )",
  };
  for (const char* value : damaged)
    for (const std::string& text : {R"({"material_library": [1], "g": )" + std::string(value) + R"(, "scene": {}})",
                                    R"({"scene": {"materials": [1], "g": )" + std::string(value) + R"(}})"}) {
      picojson::value full;
      ASSERT_NE(picojson::parse(full, text), "") << text;
      picojson::value actual;
      EXPECT_FALSE(parse(text, actual)) << text;
      EXPECT_EQ(actual.serialize(), readPart(full, true).serialize()) << text;
    }
}

// A skipped member is read by a reader of its own: it takes and refuses
// what the library does, numbers above all (the library reads a run of
// digits, signs, "e", "E" and "." whole with strtod, or refuses it).
TEST(SceneParse, SkippedValuesFollowTheLibrarysSyntax) {
  const char* values[] = {
      "0", "-0", "00", "0012", "1.", "-1.", "1.e5", "-.5", "-", "--1", "-+1", "1-2", "1+", "1e", "1e+", "1E-2",
      "1e+05", "2.5E3", "1..2", "1.2.3", "1e5.5", "1e5e5", "1ee5", "0.000001", "123456789012345678901234567890",
      "1.7976931348623157e308", "4.9e-324", "1e-400", "9e-99999999999", "[1,-2.5e-3,0]", "[-]", "[1e]", "[.5]",
      "[+1]", "0x10", "1,", "true", "tru", "trUe", "false", "fals", "null", "nul", "nulls", "\"\"", "\"a\\u00e9\"",
      "\"\\ud83d\\ude00\"", "\"\\ud83d\"", "\"\\ud83dx\"", "\"\\ud83d\\u0041\"", "\"\\ude00\"",
      "\"\\u12\"", "\"\\u12g4\"", "\"\\q\"", "\"\\/\\b\\f\\n\\r\\t\\\"\\\\\"", "\"tab\there\"",
      "\"\xc3\xa9\xff\"", "\"open", "{}", "[]", "{ }", "[ ]", "{\"a\":1,}", "{\"a\" : [ {} , [] ] }",
      "{\"a\"}", "{a: 1}", "{\"a\":1 \"b\":2}", "[1 2]", "[1,,2]", " \t\r\n[\n1\t]", "\f1", "",
  };
  for (const char* v : values)
    for (const std::string& text : {R"({"g": )" + std::string(v) + R"(, "scene": {}})",
                                    R"({"scene": {"g": )" + std::string(v) + R"(, "materials": [1]}})"}) {
      picojson::value full;
      const bool libraryOk = picojson::parse(full, text).empty();
      picojson::value actual;
      EXPECT_EQ(parse(text, actual), libraryOk) << text;
      EXPECT_EQ(actual.serialize(), readPart(full, true).serialize()) << text;
    }
  // Out of range where the library reads infinity; strtod decides near the
  // largest double.
  const std::pair<std::string, bool> ranges[] = {
      {"1.7976931348623157e308", true}, {"1.7976931348623159e308", false},
      {"17976931348623157" + std::string(292, '0'), true}, {"17976931348623159" + std::string(292, '0'), false},
      {"-1e309", false}, {"1e308", true}, {"0.1e309", true}, {"10e308", false}, {"1e99999999999", false},
      {"0e99999999999", true}, {"[1, 2, 1e400]", false},
  };
  for (const auto& [v, ok] : ranges) {
    picojson::value actual;
    EXPECT_EQ(parse(R"({"g": )" + v + R"(, "scene": {}})", actual), ok) << v;
  }
}

// Long arrays of numbers, as meshes are, are read past in blocks of the
// text: every byte changed into another one of the kinds such arrays are
// made of (or dropped) gets the library's verdict, wherever it falls
// against the blocks, and what follows is read as before.
TEST(SceneParse, ChangedBytesInLongArraysOfNumbersGetTheLibrarysVerdict) {
  std::string compact = "[";
  std::string spaced = "[\n";
  for (int i = 0; i < 12; ++i) {
    const std::string n = std::to_string(i);
    compact += (i ? ",[" : "[") + n + ".25,-" + n + "0.5," + n + "]";
    spaced += std::string(i ? " ,\n" : "") + "  [ " + n + ".125,\t-" + n + " ,  " + n + "0\r]";
  }
  compact += "]";
  spaced += "\n]";
  const std::string longNumber = "[1," + std::string(250, '7') + ".5,2," + std::string(300, '9') + ",-0]";
  const std::string tooLong = "[1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20," + std::string(310, '9') + "]";
  // At the nesting limit: one more "[" is one too many.
  const std::string deep = nested("[", "]", 98, "[1,2.5,-3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20]");
  const std::string bytes[] = {".", "-", ",", "[", "]", " ", "\n", "7", "0", "e", "E", "+", "x", "\"", "{", ""};
  for (const std::string& array : {compact, spaced, longNumber, tooLong, deep}) {
    ASSERT_GT(array.size(), 128u);
    for (size_t at = 0; at < array.size(); ++at)
      for (const std::string& b : bytes) {
        const std::string changed = array.substr(0, at) + b + array.substr(at + 1);
        const std::string text = R"({"material_library": [1], "g": )" + changed + R"(, "scene": {"materials": [2]}})";
        picojson::value full;
        bool libraryOk = false, outOfRange = false;
        try {
          libraryOk = picojson::parse(full, text).empty();
        } catch (const std::overflow_error&) {
          outOfRange = true;  // the library throws where the reader refuses
        }
        picojson::value actual;
        ASSERT_EQ(parse(text, actual), libraryOk) << text;
        if (outOfRange) {
          EXPECT_EQ(actual.serialize(), R"({"material_library":[1]})") << text;
        } else {
          ASSERT_EQ(actual.serialize(), readPart(full, true).serialize()) << text;
        }
      }
  }
}

// The classes of 64 bytes, in registers and one byte at a time: the same
// bits for every byte value in every place.
TEST(SceneParse, BlocksAreSortedAsByteByByte) {
  std::string bytes(256 + 64, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 7 + i / 64) & 0xFF);
  for (size_t at = 0; at + 64 <= bytes.size(); ++at) {
    const scenetext::ByteClasses fast = scenetext::classify64(bytes.data() + at);
    const scenetext::ByteClasses plain = scenetext::classify64Plain(bytes.data() + at);
    ASSERT_EQ(fast.digit, plain.digit) << at;
    ASSERT_EQ(fast.point, plain.point) << at;
    ASSERT_EQ(fast.minus, plain.minus) << at;
    ASSERT_EQ(fast.comma, plain.comma) << at;
    ASSERT_EQ(fast.open, plain.open) << at;
    ASSERT_EQ(fast.close, plain.close) << at;
    ASSERT_EQ(fast.space, plain.space) << at;
  }
}

TEST(SceneParse, ArraysAndObjectsShareTheNestingLimit) {
  // The top level counts as the first level, wherever the nesting is.
  struct Case {
    std::string text;
    bool ok;
    const char* kept;
  };
  const std::string mixed99 = nested(R"([{"a":)", "}]", 49, "[]");
  const std::string mixed100 = nested(R"([{"a":)", "}]", 49, "[[]]");
  // Numbers around them, so that the short arrays open and close only in
  // blocks of their own.
  std::string pairs = "0";
  for (int i = 1; i < 60; ++i) pairs += "," + std::to_string(i);
  for (int i = 0; i < 60; ++i) pairs += ",[" + std::to_string(i) + "]";
  for (int i = 0; i < 60; ++i) pairs += "," + std::to_string(i);
  const Case cases[] = {
      {nested("[", "]", 100, ""), true, "[]"},
      {nested("[", "]", 101, ""), false, "[]"},
      {R"({"material_library": )" + mixed99 + "}", true, nullptr},
      {R"({"material_library": )" + mixed100 + "}", false, nullptr},
      {R"({"material_library": [1], "g": )" + mixed99 + R"(, "scene": 2})", true, R"({"material_library":[1],"scene":2})"},
      {R"({"material_library": [1], "g": )" + mixed100 + R"(, "scene": 2})", false, R"({"material_library":[1]})"},
      {R"({"scene": {"materials": [1], "g": )" + nested("[", "]", 98, "") + "}}", true, R"({"scene":{"materials":[1]}})"},
      {R"({"scene": {"materials": [1], "g": )" + nested(R"({"a":)", "}", 99, "1") + "}}", false,
       R"({"scene":{"materials":[1]}})"},
      // Long runs of short arrays at the deepest level, read a block at a time.
      {R"({"g": )" + nested("[", "]", 98, pairs) + R"(, "scene": 2})", true, R"({"scene":2})"},
      {R"({"g": )" + nested("[", "]", 99, pairs) + R"(, "scene": 2})", false, "{}"},
      {R"({"g": )" + nested("[", "]", 98, "[" + pairs + "]") + R"(, "scene": 2})", false, "{}"},
      {std::string(200000, '{'), false, "{}"},
      {std::string(200000, '['), false, "[]"},
      {R"({"g": )" + std::string(200000, '['), false, "{}"},
  };
  for (const Case& c : cases) {
    picojson::value v;
    EXPECT_EQ(parse(c.text, v), c.ok) << c.text.substr(0, 80);
    if (c.kept) {
      EXPECT_EQ(v.serialize(), c.kept) << c.text.substr(0, 80);
    }
  }

  // Where the 101st object of a kept member opens, the parse stops: the
  // 100th holds a null.
  picojson::value v;
  EXPECT_FALSE(parse(R"({"material_library": )" + nested(R"({"a":)", "}", 100, "1") + "}", v));
  const picojson::value* inner = &v.get("material_library");
  for (int depth = 2; depth < 100; ++depth) inner = &inner->get("a");
  ASSERT_TRUE(inner->is<picojson::object>());
  EXPECT_TRUE(inner->get("a").is<picojson::null>());
  EXPECT_TRUE(inner->contains("a"));
}

TEST(SceneParse, NumberOutOfRangeEndsTheParseWhereItStands) {
  for (const std::string big : {"1e400", "-1e400"}) {
    const std::pair<std::string, const char*> cases[] = {
        {R"({"material_library": [2, )" + big + R"(, 3], "scene": 4})", R"({"material_library":[2,null]})"},
        {R"({"material_library": [1], "g": [2, )" + big + R"(], "scene": 4})", R"({"material_library":[1]})"},
        {R"({"scene": {"materials": [1], "g": {"x": )" + big + R"(}, "animations": []}})",
         R"({"scene":{"materials":[1]}})"},
    };
    for (const auto& [text, kept] : cases) {
      picojson::value v;
      EXPECT_FALSE(parse(text, v)) << text;
      EXPECT_EQ(v.serialize(), kept) << text;
    }
  }
  picojson::value tiny;
  EXPECT_TRUE(parse(R"({"g": [1e-400], "material_library": [1e-400]})", tiny));
  EXPECT_EQ(tiny.serialize(), R"({"material_library":[0]})");
}

}  // namespace
