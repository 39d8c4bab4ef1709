// Reading JSON in tests: pbr-host's output, expected trees written as text.
#pragma once

#include <gtest/gtest.h>
#include <picojson.h>

#include <string>
#include <vector>

namespace testing_support {

// The value of `text`; a text that is not JSON fails the test.
inline picojson::value parseJson(const std::string& text) {
  picojson::value v;
  const std::string error = picojson::parse(v, text);
  EXPECT_EQ(error, "") << "not JSON: " << text;
  return v;
}

// The strings of a JSON array.
inline std::vector<std::string> strings(const picojson::value& list) {
  std::vector<std::string> out;
  for (const picojson::value& v : list.get<picojson::array>()) out.push_back(v.get<std::string>());
  return out;
}

}  // namespace testing_support
