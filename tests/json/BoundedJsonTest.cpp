// The bounded JSON reading the module and the host share: the nesting limit
// counts arrays and objects together, in kept and dropped parts alike; a
// number that does not fit a double stops the reading; a keep rule builds
// only the members it names.
#include <gtest/gtest.h>

#include <string>

#include "BoundedJson.h"

namespace {

using boundedjson::Keep;
using boundedjson::Problem;

// Only "a", and of it only "b".
Keep innerMember(const std::string& key) { return key == "b" ? Keep::everything() : Keep::nothing(); }
Keep outerMember(const std::string& key) { return key == "a" ? Keep::members(innerMember) : Keep::nothing(); }

struct Reading {
  Problem problem;
  std::string kept;  // what was built, serialised
};

Reading readText(const std::string& text, Keep keep, bool build = true) {
  picojson::input<std::string::const_iterator> in(text.begin(), text.end());
  picojson::value out;
  const Problem problem = boundedjson::read(in, build ? &out : nullptr, keep);
  return {problem, build ? out.serialize() : std::string()};
}

// `depth` arrays and objects nested alternately around a 1.
std::string nested(size_t depth, const std::string& core = "1") {
  std::string open;
  std::string close;
  for (size_t i = 0; i < depth; ++i) {
    open += i % 2 ? "{\"k\":" : "[";
    close.insert(0, i % 2 ? "}" : "]");
  }
  return open + core + close;
}

TEST(BoundedJson, TheNestingLimitCountsArraysAndObjectsTogether) {
  const size_t limit = boundedjson::kNestingLimit;
  const struct {
    std::string text;
    Problem problem;
  } cases[] = {
      {nested(limit), Problem::None},
      {nested(limit + 1), Problem::TooDeep},
      {std::string(limit + 1, '['), Problem::TooDeep},  // too deep before it is cut short
      {"{\"a\": " + nested(limit - 1) + "}", Problem::None},
      {"{\"a\": " + nested(limit) + "}", Problem::TooDeep},
      {"[1, 2", Problem::Syntax},
      {"{\"a\": 1e999}", Problem::NumberOutOfRange},
      {"[-1e400]", Problem::NumberOutOfRange},
      {"1.7976931348623157e308", Problem::None},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 40));
    // Kept, dropped by a rule, or not built at all: the same answer.
    EXPECT_EQ(readText(c.text, Keep::everything()).problem, c.problem);
    EXPECT_EQ(readText(c.text, Keep::members(outerMember)).problem, c.problem);
    EXPECT_EQ(readText(c.text, Keep::everything(), false).problem, c.problem);
  }
}

TEST(BoundedJson, AKeepRuleBuildsOnlyTheMembersItNames) {
  const struct {
    const char* text;
    const char* kept;
  } cases[] = {
      {R"({"a": {"b": [1, {"c": 2}], "x": 3}, "y": [4]})", R"({"a":{"b":[1,{"c":2}]}})"},
      {R"({"y": {"a": 1}})", R"({})"},
      {R"([{"a": 1}])", R"([])"},  // an array under a member rule is kept empty
      {R"({"a": [1]})", R"({"a":[]})"},
      {R"("text")", R"("text")"},
      {R"({"a": {"b": 1}, "a": {"x": 2}})", R"({"a":{}})"},  // the last of a repeated member
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const Reading r = readText(c.text, Keep::members(outerMember));
    EXPECT_EQ(r.problem, Problem::None);
    EXPECT_EQ(r.kept, c.kept);
  }
  // After a problem, what was built before it stays.
  const Reading cut = readText(R"({"a": {"b": 1}, "y": [1e999]})", Keep::members(outerMember));
  EXPECT_EQ(cut.problem, Problem::NumberOutOfRange);
  EXPECT_EQ(cut.kept, R"({"a":{"b":1}})");
}

}  // namespace
