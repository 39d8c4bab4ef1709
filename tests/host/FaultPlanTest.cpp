// The host's fault plan: which calls it refuses, what it counts, and what a
// refused host call leaves behind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/FaultPlan.h"
#include "files/HostFiles.h"
#include "session/HostSession.h"

namespace {

using host::CallKind;
using host::FaultPlan;
using host::FaultRule;

// The plan is one shared instance, so a rule left armed by one test would go on refusing calls in
// the next. TearDown disarms it even when a failed ASSERT leaves the test body early.
class FaultPlanTest : public ::testing::Test {
 protected:
  void TearDown() override { FaultPlan::instance().disarm(); }
  FaultPlan& plan = FaultPlan::instance();
};

// A rule is a call number from 1 up, then at most one "+", then optionally a colon and a known
// kind. For an invalid row only the missing result is checked, so its other columns are never
// compared.
TEST_F(FaultPlanTest, ReadsRules) {
  struct Case {
    const char* text;
    bool valid;
    uint64 call;
    bool onward;
    const char* kind;
  };
  const Case cases[] = {
      {"1", true, 1, false, nullptr},         {"12+", true, 12, true, nullptr},
      {"3:node", true, 3, false, "node"},     {"7+:alloc", true, 7, true, "alloc"},
      {"2:drag", true, 2, false, "drag"},     {"0", false, 0, false, nullptr},
      {"", false, 0, false, nullptr},         {"+", false, 0, false, nullptr},
      {"-1", false, 0, false, nullptr},       {"3:nodes", false, 0, false, nullptr},
      {"3:", false, 0, false, nullptr},       {"3++", false, 0, false, nullptr},
      {"x3", false, 0, false, nullptr},       {"99999999999999999999", false, 0, false, nullptr},
      {":node", false, 0, false, nullptr},    {"4 ", false, 0, false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<FaultRule> rule = host::parseFaultRule(c.text);
    ASSERT_EQ(rule.has_value(), c.valid);
    if (!rule) continue;
    EXPECT_EQ(rule->call, c.call);
    EXPECT_EQ(rule->onward, c.onward);
    EXPECT_EQ(std::string(rule->kind ? host::callKindName(*rule->kind) : "-"), c.kind ? c.kind : "-");
    // Printing must reverse parsing: "7+:alloc" becomes call 7, onward, kind alloc, and then the
    // same text again.
    EXPECT_EQ(host::faultRuleText(*rule), c.text);
  }
}

TEST_F(FaultPlanTest, RefusesTheNthCallOnceOrFromThenOn) {
  // Calls of kinds file, node, file, node, file: which are refused.
  const CallKind calls[] = {CallKind::File, CallKind::Node, CallKind::File, CallKind::Node, CallKind::File};
  struct Case {
    const char* rule;
    const char* refused;  // one letter per call
    uint64 counted;
  };
  // With a kind in the rule, only calls of that kind are counted. For "2:file" the second file
  // call is the third call overall, giving "..x..", and the count ends at 3. Rule "6" is never
  // reached by five calls.
  const Case cases[] = {
      {"2", ".x...", 5}, {"2+", ".xxxx", 5}, {"5", "....x", 5}, {"6", ".....", 5},
      {"2:file", "..x..", 3}, {"2+:node", "...x.", 2}, {"1+:file", "x.x.x", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    // Arming restarts the count, so the cases need no disarm between them.
    plan.arm(*host::parseFaultRule(c.rule));
    std::string refused;
    // Asking is what counts the call, so refuses must run exactly once per entry.
    for (CallKind kind : calls) refused += plan.refuses(kind, "call") ? 'x' : '.';
    EXPECT_EQ(refused, c.refused);
    EXPECT_EQ(plan.calls(), c.counted);
  }
}

TEST_F(FaultPlanTest, RemembersTheFirstRefusalAndSkipsTheHostsOwnCalls) {
  plan.arm(*host::parseFaultRule("2+"));
  EXPECT_FALSE(plan.refuses(CallKind::Scene, "activeContext"));
  {
    // The braces end this guard's scope before the next call. While it lives, setPath is neither
    // refused nor counted, which makes createMasterShader call 2 and setName call 3.
    const host::OwnCalls own;
    EXPECT_FALSE(plan.refuses(CallKind::File, "setPath"));
  }
  EXPECT_TRUE(plan.refuses(CallKind::Master, "createMasterShader"));
  EXPECT_TRUE(plan.refuses(CallKind::Master, "setName"));
  EXPECT_EQ(plan.calls(), 3u);
  EXPECT_EQ(plan.refusedCount(), 2u);
  ASSERT_TRUE(plan.firstRefusal());
  EXPECT_EQ(plan.firstRefusal()->call, 2u);
  EXPECT_EQ(plan.firstRefusal()->kind, CallKind::Master);
  EXPECT_STREQ(plan.firstRefusal()->method, "createMasterShader");

  // Counting replaces the armed rule and forgets its first refusal. Nothing is refused now, and
  // the node call stays out of the count of master calls.
  plan.count(CallKind::Master);
  EXPECT_FALSE(plan.refuses(CallKind::Master, "setName"));
  EXPECT_FALSE(plan.refuses(CallKind::Node, "newValueNode"));
  EXPECT_EQ(plan.calls(), 1u);
  EXPECT_FALSE(plan.firstRefusal());

  plan.disarm();
  EXPECT_FALSE(plan.refuses(CallKind::Master, "setName"));
  EXPECT_EQ(plan.calls(), 0u);
}

TEST_F(FaultPlanTest, ARefusedCallMakesNothingAndLeavesTheOutSlotAsItWas) {
  // A session that is never started: its services, on the host's heap.
  host::Session session;
  host::HostSceneUtilities* utilities = &session.sceneUtilities();
  host::HostFileService* files = &session.files();
  TMCCountedPtr<IHostShaderNode> kept;
  // Made before arming, so that the refused call below gets a slot that is not null and any write
  // to it would show.
  ASSERT_EQ(utilities->newValueNode(1.0f, kept.put()), mcerr::kNoErr);
  const size_t liveBefore = host::Ledger::instance().liveCount();

  plan.arm(*host::parseFaultRule("1+"));
  IHostShaderNode* slot = kept.get();
  EXPECT_EQ(utilities->newColorNode(1, 0, 0, &slot), mcerr::kOutOfMemory);
  EXPECT_EQ(slot, kept.get());
  IHostFileObject* file = nullptr;
  EXPECT_EQ(files->newFileObject(&file), mcerr::kOutOfMemory);
  EXPECT_EQ(file, nullptr);
  EXPECT_EQ(files->openStream(TMCString(PBR_SOURCE_DIR "/README.md"), 0, 0), nullptr);
  // The third refusal proves that the null stream came from the plan and not from a file that
  // could not be opened.
  EXPECT_EQ(plan.refusedCount(), 3u);
  EXPECT_EQ(host::Ledger::instance().liveCount(), liveBefore);
  // "1+" has no end, so it must be lifted before the release and teardown.
  plan.disarm();
  kept.reset();
  std::vector<std::string> problems;
  EXPECT_EQ(session.teardown(problems), host::Teardown::Clean);
  EXPECT_TRUE(problems.empty());
}

TEST_F(FaultPlanTest, ANodeAskingTheNodesBelowItCountsOnce) {
  host::Session session;
  TMCCountedPtr<IHostShaderNode> value;
  ASSERT_EQ(session.sceneUtilities().newValueNode(0.5f, value.put()), mcerr::kNoErr);
  TMCCountedPtr<IHostShaderNode> copy;
  ASSERT_EQ(value->duplicate(copy.put(), 0), mcerr::kNoErr);
  real32 v = 0;
  bool aux = false;

  // Counting starts after both nodes exist, so only the sampling is counted.
  plan.count();
  EXPECT_EQ(copy->sampleValue(v, aux, nullptr), mcerr::kNoErr);
  EXPECT_EQ(v, 0.5f);
  EXPECT_EQ(plan.calls(), 1u);

  plan.arm(*host::parseFaultRule("1"));
  // Clears the 0.5 read earlier; otherwise the check could not tell an untouched output from a
  // stale one.
  v = 0;
  EXPECT_EQ(copy->sampleValue(v, aux, nullptr), mcerr::kOutOfMemory);
  EXPECT_EQ(v, 0.0f);
  // This is call 2 under rule "1", so it succeeds.
  EXPECT_EQ(value->sampleValue(v, aux, nullptr), mcerr::kNoErr);
  plan.disarm();
  copy.reset();
  value.reset();
  std::vector<std::string> problems;
  EXPECT_EQ(session.teardown(problems), host::Teardown::Clean);
}

}  // namespace
