// A studio creator with its working state in reach, on a headless host
// session, for the channel-mapping and channel-node tests.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <picojson.h>

#include "scene/HostNodes.h"
#include "session/HostSession.h"
#include "JsonTestSupport.h"
#include "LinkedModule.h"
#include "SessionTest.h"
#include "convert/PBRStudioShaderCreator.h"

namespace mapping_test {

// The creator with its channel slots, material table, mappings and node
// slots opened up.
class TestCreator : public PBRStudioShaderCreator {
 public:
  using PBRStudioShaderCreator::applyLegacyMapping;
  using PBRStudioShaderCreator::applyUberMapping;
  using PBRStudioShaderCreator::channels;
  using PBRStudioShaderCreator::fileTable;
  using PBRStudioShaderCreator::targetDomains;

  // The node slots that channel building fills, by name, as printed.
  picojson::value nodeSlotsJson() const {
    const std::pair<const char*, const NodeSlot*> slots[] = {
        {"colorNode", &colorNode},
        {"reflectivityNode", &reflectivityNode},
        {"glossinessNode", &glossinessNode},
        {"normalNode", &normalNode},
        {"metalnessNode", &metalnessNode},
        {"subsurfaceAmountNode", &subsurfaceAmountNode},
        {"subsurfaceColorNode", &subsurfaceColorNode},
        {"opacityNode", &opacityNode},
        {"emissionNode", &emissionNode},
        {"refractionNode", &refractionNode},
        {"refractionIndexNode", &refractionIndexNode},
        {"lobe2GlossinessNode", &lobe2GlossinessNode},
        {"lobeRatioNode", &lobeRatioNode},
        {"topCoatWeightNode", &topCoatWeightNode},
        {"topCoatGlossinessNode", &topCoatGlossinessNode},
    };
    picojson::object out;
    for (const auto& [name, slot] : slots) {
      picojson::value node;
      picojson::parse(node, host::describeNode(slot->get()).compact());
      out[name] = node;
    }
    return picojson::value(out);
  }
};

using ChannelMember = picojson::value PBRStudioShaderCreator::ChannelSlots::*;

// Every channel slot by name, in declaration order.
inline const std::vector<std::pair<std::string, ChannelMember>>& channelSlotTable() {
  using S = PBRStudioShaderCreator::ChannelSlots;
  static const std::vector<std::pair<std::string, ChannelMember>> table = {
      {"diffuseMap", &S::diffuseMap},
      {"diffuseColor", &S::diffuseColor},
      {"bumpActive", &S::bumpActive},
      {"bumpMap", &S::bumpMap},
      {"bumpStrength", &S::bumpStrength},
      {"normalStrength", &S::normalStrength},
      {"normalMap", &S::normalMap},
      {"glossiness", &S::glossiness},
      {"glossinessIsRoughness", &S::glossinessIsRoughness},
      {"reflectivityWeightMap", &S::reflectivityWeightMap},
      {"reflectivityWeight", &S::reflectivityWeight},
      {"glossinessSquared", &S::glossinessSquared},
      {"reflectivityMap", &S::reflectivityMap},
      {"reflectivity", &S::reflectivity},
      {"specularColor", &S::specularColor},
      {"specularColorMap", &S::specularColorMap},
      {"lobe2Roughness", &S::lobe2Roughness},
      {"lobeRatio", &S::lobeRatio},
      {"specularActive", &S::specularActive},
      {"subsurfaceAmount", &S::subsurfaceAmount},
      {"subsurfaceAmountMap", &S::subsurfaceAmountMap},
      {"subsurfaceColor", &S::subsurfaceColor},
      {"transmittedColor", &S::transmittedColor},
      {"subsurfaceActive", &S::subsurfaceActive},
      {"subsurfaceColorMap", &S::subsurfaceColorMap},
      {"topCoatWeight", &S::topCoatWeight},
      {"topCoatWeightMap", &S::topCoatWeightMap},
      {"topCoatGlossiness", &S::topCoatGlossiness},
      {"topCoatIsRoughness", &S::topCoatIsRoughness},
      {"lightingModel", &S::lightingModel},
      {"opacity", &S::opacity},
      {"opacityMap", &S::opacityMap},
      {"refractionOpacity", &S::refractionOpacity},
      {"metallicActive", &S::metallicActive},
      {"metallicWeight", &S::metallicWeight},
      {"metallicWeightMap", &S::metallicWeightMap},
      {"emission", &S::emission},
      {"refractionWeight", &S::refractionWeight},
      {"refractionColor", &S::refractionColor},
      {"refractionIndex", &S::refractionIndex},
  };
  return table;
}

using testing_support::parseJson;

inline picojson::value channelSlotsJson(const PBRStudioShaderCreator::ChannelSlots& slots) {
  picojson::object out;
  for (const auto& [name, member] : channelSlotTable()) out[name] = slots.*member;
  return picojson::value(out);
}

// Every number as the 32-bit float it stands for, so that expectations can
// be written as plain decimals.
inline picojson::value asFloats(const picojson::value& v) {
  if (v.is<double>()) return picojson::value(static_cast<double>(static_cast<float>(v.get<double>())));
  if (v.is<picojson::array>()) {
    picojson::array a;
    for (const picojson::value& e : v.get<picojson::array>()) a.push_back(asFloats(e));
    return picojson::value(a);
  }
  if (v.is<picojson::object>()) {
    picojson::object o;
    for (const auto& [k, e] : v.get<picojson::object>()) o[k] = asFloats(e);
    return picojson::value(o);
  }
  return v;
}

// `base` with the members of `overlay` put over it.
inline picojson::value overlaid(picojson::value base, const picojson::value& overlay) {
  for (const auto& [k, v] : overlay.get<picojson::object>()) base.get<picojson::object>()[k] = v;
  return base;
}

// One failure line per member whose value differs.
inline void expectMembers(const picojson::value& actual, const picojson::value& expected) {
  for (const auto& [k, want] : expected.get<picojson::object>()) {
    const picojson::value& got = actual.get(k);
    EXPECT_TRUE(got == want) << k << ": got " << got.serialize() << ", want " << want.serialize();
  }
  for (const auto& [k, got] : actual.get<picojson::object>())
    EXPECT_TRUE(expected.contains(k)) << "unexpected member " << k << " = " << got.serialize();
}

inline std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// A folder of its own under the system's temporary folder, removed at the
// end; its path uses "/" so that it can stand in JSON text.
class TempFolder {
 public:
  explicit TempFolder(const std::string& tag) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = "pbr-" + tag + "-" + (info ? std::string(info->name()) : std::string("suite"));
    for (char& c : name)
      if (c == '/') c = '_';
    fPath = std::filesystem::temp_directory_path() / name;
    std::filesystem::remove_all(fPath);
    std::filesystem::create_directories(fPath);
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(fPath, ignored);
  }
  std::string path() const { return fPath.generic_string(); }
  std::string write(const std::string& name, const std::string& bytes) const {
    std::ofstream(fPath / name, std::ios::binary) << bytes;
    return path() + "/" + name;
  }

 private:
  std::filesystem::path fPath;
};

// A started session on the linked module and a creator on it; the creator is
// destroyed before the teardown checks the ledger.
class CreatorTest {
 public:
  void startSession() {
    std::string error;
    ASSERT_TRUE(session.start(error)) << error;
    creator = std::make_unique<TestCreator>();
    creator->reset();
  }
  void endSession() {
    creator.reset();
    testing_support::expectCleanTeardown(session);
  }

  host::Session session{testing_support::linkedModule()};
  std::unique_ptr<TestCreator> creator;
};

}  // namespace mapping_test
