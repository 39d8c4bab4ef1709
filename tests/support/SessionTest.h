// A test on a started host session: SetUp starts it, TearDown drops what the
// fixture holds of the session's objects (releaseFixture) and checks that
// the teardown finds every host object released.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LinkedModule.h"
#include "session/HostSession.h"

namespace testing_support {

// The teardown of `session` finds every host object released.
inline void expectCleanTeardown(host::Session& session) {
  std::vector<std::string> problems;
  EXPECT_EQ(session.teardown(problems), host::Teardown::Clean) << ::testing::PrintToString(problems);
}

// On the built module by default; SessionTest(linkedModule()) for a test
// that reaches module classes directly (link pbr_test_linked).
class SessionTest : public ::testing::Test {
 protected:
  SessionTest() : session(modulePath()) {}
  explicit SessionTest(const host::ModuleEntryPoints& linked) : session(linked) {}

  void SetUp() override {
    std::string error;
    ASSERT_TRUE(session.start(error)) << error;
  }
  void TearDown() override {
    releaseFixture();
    expectCleanTeardown(session);
  }
  // Drops the fixture's own references before the teardown.
  virtual void releaseFixture() {}

  host::Session session;
};

}  // namespace testing_support
