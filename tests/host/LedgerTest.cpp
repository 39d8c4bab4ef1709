// The headless host's ledger: a leaked or over-released host object fails
// the run; paths are lexically normal.
#include <gtest/gtest.h>

#include <functional>

#include "scene/HostComponents.h"
#include "files/HostFiles.h"
#include "session/HostSession.h"
#include "LinkedModule.h"

#if defined(__SANITIZE_ADDRESS__)
// GCC announces AddressSanitizer with a macro of its own, while Clang answers through
// __has_feature below. Both end in this one define, which the allocator test checks.
#define PBR_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// Reached only when __has_feature exists. The query sits in a nested #if because a preprocessor
// without that macro could not parse the call on the same line as the defined() test.
#define PBR_TEST_ASAN 1
#endif
#endif
#ifdef PBR_TEST_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace {

TEST(Ledger, LeakedAndOverReleasedObjectsAreReported) {
  // Declared outside the block so that the lines teardown writes outlive the session and can be
  // read after its destructor has run.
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
    // A bare pointer that holds no reference. It is needed because reset() clears the counted one.
    IHostShaderNode* raw = twice.get();
    twice.reset();
    // Adopting takes the pointer without a new reference, so this reset is a second Release for a
    // single reference. The test relies on the object's storage outlasting its last reference.
    TMCCountedPtr<IHostShaderNode>::adopt(raw).reset();  // one release too many
    EXPECT_EQ(session.teardown(problems), host::Teardown::Leaked);
  }
  ASSERT_EQ(problems.size(), 2u) << ::testing::PrintToString(problems);
  // The over-release comes first in the list although the leaked node was made first.
  EXPECT_NE(problems[0].find("released once too often: value node"), std::string::npos);
  EXPECT_NE(problems[1].find("still referenced: value node"), std::string::npos);
}

// Runs on a session that stays up: each run answers for what it made and
// for the references it took to what was there before.
TEST(Ledger, RunsOnASessionThatStaysUpAnswerForWhatTheyLeave) {
  host::Session session(testing_support::modulePath());
  std::string error;
  ASSERT_TRUE(session.start(error)) << error;
  IHostShaderNode* leaked = nullptr;
  // Lives outside the cases so that the last one can hold a module object past the end of its run.
  TMCCountedPtr<I3DExSceneCommand> keptCommand;
  struct Case {
    const char* name;
    std::function<void()> run;
    std::vector<std::string> problems;  // the start of each line
  } cases[] = {
      {"clean",
       [&] {
         TMCCountedPtr<IHostShaderNode> node;
         session.sceneUtilities().newValueNode(0.5f, node.put());
         TMCCountedPtr<IHostMasterShader> master;
         session.sceneUtilities().createMasterShader(node.get(), static_cast<IHostScene*>(&session.scene()),
                                                     master.put());
       },
       {}},
      {"leak",
       [&] {
         TMCCountedPtr<IHostShaderNode> node;
         session.sceneUtilities().newValueNode(0.5f, node.put());
         // Detaching hands over the pointer without a Release, so the node's count stays at one
         // when the run ends.
         leaked = node.detach();
       },
       {"still referenced: value node"}},
      {"reference kept to the scene", [&] { session.scene().AddRef(); }, {"references changed: scene"}},
      {"over-release",
       [&] {
         TMCCountedPtr<IHostShaderNode> node;
         session.sceneUtilities().newValueNode(0.5f, node.put());
         IHostShaderNode* raw = node.get();
         node.reset();
         raw->Release();
       },
       {"released once too often: value node"}},
      {"module object kept",
       [&] { keptCommand = session.create<I3DExSceneCommand>(host::classids::kImportStudio); },
       {"the module still reports live objects", "module objects not given back"}},
  };
  for (Case& c : cases) {
    // The mark is taken anew for each case. The scene reference taken in the third case is still
    // held during the fourth, which expects exactly one line, so older imbalances must not be
    // reported again.
    const host::Session::RunMark mark = session.beginRun();
    c.run();
    std::vector<std::string> problems;
    EXPECT_EQ(session.endRun(mark, problems), c.problems.empty() ? host::Teardown::Clean : host::Teardown::Leaked)
        << c.name;
    ASSERT_EQ(problems.size(), c.problems.size()) << c.name << ": " << ::testing::PrintToString(problems);
    // rfind with position 0 gives 0 only when the line starts with the expected text. The size
    // check above keeps the index inside both lists.
    for (size_t i = 0; i < problems.size(); ++i) EXPECT_EQ(problems[i].rfind(c.problems[i], 0), 0u) << problems[i];
    EXPECT_TRUE(session.scene().masterShaders.empty()) << c.name;
  }
  // Gives back the reference the third case took. This and the kept command must go before
  // teardown, which is expected to find nothing outstanding.
  session.scene().Release();
  keptCommand.reset();
  std::vector<std::string> problems;
  EXPECT_EQ(session.teardown(problems), host::Teardown::Clean) << ::testing::PrintToString(problems);
  (void)leaked;  // destroyed with the run that leaked it
}

// A recycled block comes back for the next request of its size; while it
// waits, a use of it is a use after free to AddressSanitizer.
TEST(HostAllocator, RecyclesTheLastBlockOfOneSize) {
  TMCCountedPtr<host::HostAllocator> allocator = host::makeHostObject<host::HostAllocator>();
  allocator->recycleBlocksOf(4096);
  void* block = allocator->allocBlock(4096);
  ASSERT_NE(block, nullptr);
  allocator->freeBlock(block);
  // A block waiting to be reused does not count as live.
  EXPECT_EQ(allocator->liveBlocks(), 0);
#ifdef PBR_TEST_ASAN
  EXPECT_TRUE(__asan_address_is_poisoned(block));
#endif
  void* again = allocator->allocBlock(4096);
  EXPECT_EQ(again, block);
  EXPECT_EQ(allocator->liveBlocks(), 1);
#ifdef PBR_TEST_ASAN
  // The whole block has to be usable again: the call returns the first poisoned address in the
  // range, or null when there is none.
  EXPECT_EQ(__asan_region_is_poisoned(again, 4096), nullptr);
#endif
  // One byte short of the recycled size, requested while the first block is in use again.
  void* other = allocator->allocBlock(4095);
  EXPECT_NE(other, block);
  allocator->freeBlock(other);
  allocator->freeBlock(again);
  EXPECT_EQ(allocator->liveBlocks(), 0);
  allocator.reset();
  host::Ledger::instance().collect();
}

TEST(FileLayer, PathsAreAbsoluteAndLexicallyNormal) {
  // The relative cases are built on the normal form of the current folder, so the table holds
  // wherever the test is started.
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
  // The extension is matched without regard to case. A three-letter code is padded with a space,
  // as in "QMX ", and an extension without a code gives 0.
  EXPECT_EQ(host::typeCodeForName("wall.PNG"), fourCC("PNGf"));
  EXPECT_EQ(host::typeCodeForName("scene.qmx"), fourCC("QMX "));
  EXPECT_EQ(host::typeCodeForName("notes.txt"), 0u);
}

}  // namespace
