// pbr-host shade on the bundled example cases and on bad input.
#include <gtest/gtest.h>
#include <picojson.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "HostCommand.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace {

testing_support::HostRun runHost(const std::string& file) { return testing_support::runPbrHost({"shade", file}); }

const std::string kCases = std::string(PBR_SOURCE_DIR) + "/examples/shade/cases.json";

double at(const picojson::value& v, const char* key, size_t i) {
  return v.get(key).get<picojson::array>()[i].get<double>();
}

TEST(ShadeCommand, RunsTheBundledCases) {
  const testing_support::HostRun run = runHost(kCases);
  ASSERT_EQ(run.exitCode, 0);
  picojson::value doc;
  ASSERT_EQ(picojson::parse(doc, run.out), "");
  const picojson::array& r = doc.get<picojson::array>();
  ASSERT_EQ(r.size(), 12u);
  // Crvl: the reference values of the lighting tests.
  EXPECT_NEAR(at(r[0], "diffuse", 0), 4.99548648, 5e-4);
  EXPECT_NEAR(at(r[0], "specular", 2), 0.0278071717, 3e-6);
  EXPECT_NEAR(at(r[1], "lightRatio", 1), 2.18707833, 2e-4);
  EXPECT_EQ(r[1].get("lightFlags").get<double>(), 7);
  EXPECT_EQ(at(r[2], "diffuse", 0), -1.0);  // request bit clear: untouched
  // PBRm, PBRn (each case on a fresh thread), sqrt.
  EXPECT_EQ(at(r[4], "reflectionColor", 0), 1.0);
  EXPECT_EQ(r[4].get("reflectionBlur").get<double>(), 1.0);
  const picojson::array& vectors = r[6].get("vectors").get<picojson::array>();
  ASSERT_EQ(vectors.size(), 3u);
  EXPECT_NEAR(vectors[0].get<picojson::array>()[0].get<double>(), 0.0249374371, 1e-8);
  EXPECT_EQ(r[9].get("value").get<double>(), 0.5);
  EXPECT_EQ(r[11].get("value").get<std::string>(), "nan");
}

// Each result opens with the index of its case and the case's name, if any.
TEST(ShadeCommand, ResultsSayWhichCaseTheyAnswer) {
  const std::string path = ::testing::TempDir() + "shade_named.json";
  std::ofstream(path) << R"([{"shader": "sqrt"}, {"name": "a quarter", "shader": "sqrt", "inputs": {"0": {"value": 0.25}}}])";
  const testing_support::HostRun many = runHost(path);
  ASSERT_EQ(many.exitCode, 0) << many.err;
  picojson::value doc;
  ASSERT_EQ(picojson::parse(doc, many.out), "");
  EXPECT_EQ(doc.serialize(), R"([{"case":0,"value":1},{"case":1,"name":"a quarter","value":0.5}])");
  // An array of numbers stays on one line.
  std::ofstream(path) << R"({"name": "dark", "shader": "PBRm"})";
  const testing_support::HostRun one = runHost(path);
  ASSERT_EQ(one.exitCode, 0) << one.err;
  EXPECT_EQ(one.out.rfind("{\n  \"case\": 0,\n  \"name\": \"dark\",\n  \"reflectionColor\": [", 0), 0u) << one.out;
  std::ofstream(path) << R"({"name": 5, "shader": "sqrt"})";
  EXPECT_EQ(runHost(path).exitCode, 2);
}

TEST(ShadeCommand, BadInputIsAUsageError) {
  const std::string dir = ::testing::TempDir();
  const char* bad[] = {"{\"shader\": \"Nope\"}", "{\"shader\": \"sqrt\", \"inputs\": {\"1\": {\"value\": 1}}}",
                       "[{\"shader\": \"Crvl\", \"ray\": [1, 2]}]", "not json",
                       "{\"shader\": \"PBRn\", \"draws\": 1e300}", "{\"shader\": \"Crvl\", \"lightFlags\": -1e19}"};
  for (const char* text : bad) {
    SCOPED_TRACE(text);
    const std::string path = dir + "shade_bad.json";
    std::ofstream(path) << text;
    EXPECT_EQ(runHost(path).exitCode, 2);
  }
  EXPECT_EQ(runHost(dir + "no_such_file.json").exitCode, 2);
}

TEST(ShadeCommand, HostileTextIsAUsageErrorNotACrash) {
  // Nested deeper than any stack, and a number no double holds: both were
  // fatal to the reader once.
  const std::string deep = std::string(200000, '[') + std::string(200000, ']');
  const std::string deepObjects = [] {
    std::string s;
    for (int i = 0; i < 200000; ++i) s += "{\"a\":";
    return s + "1" + std::string(200000, '}');
  }();
  const struct {
    std::string text;
    const char* reason;
  } cases[] = {
      {deep, "nested more than 100 deep at line 1, column 101"},
      {deepObjects, "nested more than 100 deep at line 1, column 501"},
      {"{\"shader\": \"sqrt\",\n \"inputs\": {\"0\": {\"value\": 1e400}}}", "number out of range at line 2, column 28"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    const std::string path = ::testing::TempDir() + "shade_hostile.json";
    std::ofstream(path, std::ios::binary) << c.text;
    const testing_support::HostRun run = runHost(path);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
  }
}
// PBR_LANES for the pbr-host runs that follow (they inherit it); null
// removes it.
void setLanes(const char* value) {
#if defined(_WIN32)
  SetEnvironmentVariableA("PBR_LANES", value);
#else
  if (value)
    setenv("PBR_LANES", value, 1);
  else
    unsetenv("PBR_LANES");
#endif
}

// Lighting cases with 0 to 40 lights, every tenth declined, one and two
// lobes, both light modes.
std::string manyLightCases() {
  std::ostringstream out;
  out << "[";
  const char* sep = "";
  for (int n = 0; n <= 40; ++n) {
    for (const int variant : {0, 1}) {
      out << sep << "{\"shader\": \"Crvl\", \"ray\": [0.1, -0.2, -1.0], \"ambient\": [0.2, 0.25, 0.3],"
          << " \"surface\": {\"color\": [0.8, 0.5, 0.3, 1], \"specularColor\": [0.9, 0.8, 0.7],"
          << " \"glossiness\": 0.6, \"diffuseFactor\": 0.9, \"normal\": [0.48, 0.6, 0.64]},";
      if (variant == 1)
        out << " \"useAltLight\": true, \"inputs\": {\"1\": {\"value\": 0.3}, \"4\": {\"value\": 0.6},"
            << " \"6\": {\"value\": 0.4}, \"8\": {\"value\": 0.2}, \"9\": {\"value\": 0.25}},";
      out << " \"lights\": [";
      for (int i = 0; i < n; ++i) {
        out << (i ? ", " : "") << "{\"color\": [" << 1.0 + 0.1 * i << ", 0.9, " << 0.2 + 0.03 * i
            << "], \"altColor\": [0.5, " << 0.01 * i << ", 0.7], \"direction\": [" << (i % 7) - 3.0 << ", "
            << 0.5 * (i % 5) - 1.0 << ", " << 2.0 - 0.1 * i << "], \"flag\": " << (1 << (i % 8))
            << (i % 10 == 9 ? ", \"accepted\": false" : "") << "}";
      }
      out << "]}";
      sep = ",\n";
    }
  }
  return out.str() + "]";
}

// Every lane path the module can be told to take prints the same digits
// (the shortest that give the bits) as one light at a time, on the bundled
// cases and on cases with many lights. A path the processor lacks falls back
// to a narrower one, so this holds there too.
TEST(ShadeCommand, EveryLanePathPrintsWhatOneLightAtATimePrints) {
  const std::string many = ::testing::TempDir() + "shade_many_lights.json";
  std::ofstream(many) << manyLightCases();
  for (const std::string& file : {kCases, many}) {
    SCOPED_TRACE(file);
    setLanes("1");
    const testing_support::HostRun oneByOne = runHost(file);
    ASSERT_EQ(oneByOne.exitCode, 0) << oneByOne.err;
    for (const char* lanes : {"4", "8"}) {
      SCOPED_TRACE(lanes);
      setLanes(lanes);
      const testing_support::HostRun run = runHost(file);
      EXPECT_EQ(run.exitCode, 0) << run.err;
      EXPECT_EQ(run.out, oneByOne.out);
    }
  }
  setLanes(nullptr);
  const testing_support::HostRun chosen = runHost(many);
  setLanes("1");
  const testing_support::HostRun oneByOne = runHost(many);
  setLanes(nullptr);
  EXPECT_EQ(chosen.out, oneByOne.out);
  picojson::value doc;
  ASSERT_EQ(picojson::parse(doc, oneByOne.out), "");
  const picojson::array& r = doc.get<picojson::array>();
  ASSERT_EQ(r.size(), 82u);
  EXPECT_NE(at(r[80], "diffuse", 0), at(r[40], "diffuse", 0));  // 40 lights and 20
  EXPECT_EQ(r[81].get("lightFlags").get<double>(), 255);
}
}  // namespace
