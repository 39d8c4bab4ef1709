// The headless host's ledger: a leaked or over-released host object fails
// the run; paths are lexically normal.
#include <gtest/gtest.h>

#include "HostFiles.h"
#include "HostSession.h"
#include "LinkedModule.h"

namespace {

TEST(Ledger, LeakedAndOverReleasedObjectsAreReported) {
  std::vector<std::string> problems;
  {
    host::Session session(testing_support::modulePath());
    std::string error;
    ASSERT_TRUE(session.start(error)) << error;
    TMCCountedPtr<IHostShaderNode> kept;
    session.sceneUtilities().newValueNode(0.5f, kept.put());
    (void)kept.detach();  // a reference nobody gives back
    TMCCountedPtr<IHostShaderNode> twice;
    session.sceneUtilities().newValueNode(0.25f, twice.put());
    IHostShaderNode* raw = twice.get();
    twice.reset();
    TMCCountedPtr<IHostShaderNode>::adopt(raw).reset();  // one release too many
    EXPECT_EQ(session.teardown(problems), host::Teardown::Leaked);
  }
  ASSERT_EQ(problems.size(), 2u) << ::testing::PrintToString(problems);
  EXPECT_NE(problems[0].find("released once too often: value node"), std::string::npos);
  EXPECT_NE(problems[1].find("still referenced: value node"), std::string::npos);
}

TEST(FileLayer, PathsAreAbsoluteAndLexicallyNormal) {
  const std::string cwd = host::normalPath(".");
  struct Case {
    std::string in, out;
  } cases[] = {
      {"/a/b/../c/./d", "/a/c/d"},
      {"/a//b///c", "/a/b/c"},
      {"\\a\\b\\c.png", "/a/b/c.png"},
      {"x/y", cwd + "/x/y"},
      {"x/../y/./", cwd + "/y"},
      {"", cwd},
      {"/..", "/"},
      {"C:\\a\\..\\b", "C:/b"},
      {"C:", "C:/"},
      {"c:/../..", "c:/"},
  };
  for (const Case& c : cases) EXPECT_EQ(host::normalPath(c.in), c.out) << c.in;
  EXPECT_EQ(host::typeCodeForName("wall.PNG"), fourCC("PNGf"));
  EXPECT_EQ(host::typeCodeForName("scene.qmx"), fourCC("QMX "));
  EXPECT_EQ(host::typeCodeForName("notes.txt"), 0u);
}

}  // namespace
