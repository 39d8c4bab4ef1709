// The text forms of the host's JSON: numbers as the shortest decimal that
// reads back as the same 32-bit float, strings as valid UTF-8.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <sstream>
#include <string>

#include "core/HostJson.h"

namespace {

TEST(NumberForm, ShortestDecimalThatReadsBackAsTheSameFloat) {
  const struct {
    float value;
    const char* text;
  } cases[] = {
      {0.1f, "0.1"},
      {0.3f, "0.3"},
      {4.99548626f, "4.9954863"},
      {std::numeric_limits<float>::denorm_min(), "1e-45"},
      {std::numeric_limits<float>::max(), "3.4028235e+38"},  // 3.4028235e38
      {100.0f, "100"},
      {16777216.0f, "16777216"},
      {123456792.0f, "123456790"},  // fixed up to nine digits before the point, as before
      {1e9f, "1e+09"},
      {0.0001f, "1e-04"},  // printed 9.99999975e-05 before: the notation stays
      {0.001f, "0.001"},
      {1e-5f, "1e-05"},
      {-2.5f, "-2.5"},
      {-0.0f, "-0"},
      {0.0f, "0"},
  };
  for (const auto& c : cases) EXPECT_EQ(host::formatNumber(c.value), c.text) << c.text;
  EXPECT_EQ(host::Json::number(std::nan("")).compact(), "\"nan\"");
  EXPECT_EQ(host::Json::number(-HUGE_VAL).compact(), "\"-inf\"");
  EXPECT_EQ(host::Json::integer(4294967295LL).compact(), "4294967295");
}

// Over floats of every magnitude: the text reads back as the same float,
// has at most nine significant digits, and is in the notation "%.9g" chose.
TEST(NumberForm, EveryFloatReadsBackInTheNotationOfNineDigits) {
  int checked = 0;
  for (uint64_t bits = 0; bits <= 0xFFFFFFFFull; bits += 65537) {
    const uint32_t pattern = static_cast<uint32_t>(bits);
    float x = 0;
    std::memcpy(&x, &pattern, sizeof x);
    if (!std::isfinite(x)) continue;
    const std::string text = host::formatNumber(x);
    float back = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), back);
    ASSERT_EQ(result.ec, std::errc()) << text;
    ASSERT_EQ(result.ptr, text.data() + text.size()) << text;
    ASSERT_EQ(std::memcmp(&back, &x, sizeof x), 0) << text;
    size_t digits = 0;
    for (char c : text.substr(0, text.find('e')))
      if (c >= '0' && c <= '9' && (digits > 0 || c != '0')) ++digits;
    ASSERT_LE(digits, 9u) << text;
    char nine[40];
    std::snprintf(nine, sizeof nine, "%.9g", static_cast<double>(x));
    ASSERT_EQ(text.find('e') != std::string::npos, std::strchr(nine, 'e') != nullptr) << text << " " << nine;
    ++checked;
  }
  EXPECT_GT(checked, 60000);
}

TEST(Utf8Text, EveryByteOutsideAValidSequenceBecomesOneReplacementCharacter) {
  const std::string r = "\xEF\xBF\xBD";  // U+FFFD
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"plain", "plain"},
      {"Zo\xC3\xAB \xE2\x82\xAC \xF0\x9F\x98\x80", "Zo\xC3\xAB \xE2\x82\xAC \xF0\x9F\x98\x80"},
      {"\xEF\xBF\xBD", r},
      {"a\xFF" "b", "a" + r + "b"},
      {"\xC3", r},                           // cut off at the end
      {"\xE2\x82" "A", r + r + "A"},         // cut off before the next character
      {"\xC0\xAF", r + r},                   // overlong form of "/"
      {"\xED\xA0\x80", r + r + r},           // a surrogate
      {"\xF4\x90\x80\x80", r + r + r + r},   // above U+10FFFF
      {"\x80", r},                           // a lone continuation byte
  };
  for (const auto& c : cases) EXPECT_EQ(host::validUtf8(c.in), c.out) << ::testing::PrintToString(c.in);
  EXPECT_EQ(host::Json::string("a\xFF\"\n").compact(), "\"a" + r + "\\\"\\n\"");
}

// Written member by member, an object reads as the whole object printed at
// once, in both forms, with empty and nested members and arrays.
TEST(ObjectWriter, WritesWhatTheWholeObjectPrints) {
  using host::Json;
  Json nested = Json::object();
  nested.set("a", Json::array());
  nested.set("b", Json::object());
  Json inner = Json::array();
  inner.push(Json::integer(1));
  inner.push(Json::string("x\n"));
  nested.set("c", inner);
  const std::vector<std::vector<Json>> arrays = {{}, {Json::null()}, {nested, Json::number(0.5), inner}};
  for (int indent : {2, 0, 4})
    for (const std::vector<Json>& elements : arrays) {
      Json whole = Json::object();
      std::ostringstream written;
      host::PrettyObjectWriter writer(written, indent);
      whole.set("status", Json::string("0x00000000"));
      writer.member("status", Json::string("0x00000000"));
      Json list = Json::array();
      writer.beginArray("masterShaders");
      for (const Json& e : elements) {
        list.push(e);
        writer.element(e);
      }
      writer.endArray();
      whole.set("masterShaders", list);
      whole.set("after", nested);
      writer.member("after", nested);
      writer.end();
      EXPECT_EQ(written.str(), whole.pretty(indent)) << indent << " " << elements.size();
    }
  std::ostringstream empty;
  host::PrettyObjectWriter(empty).end();
  EXPECT_EQ(empty.str(), Json::object().pretty());
}

}  // namespace
