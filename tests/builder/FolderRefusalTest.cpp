// The folder import when the host refuses: a listing the host cuts short
// (at first, at next, at an entry) ends prepare with 0x80014005 and no
// dialog, and comes back even when next keeps failing; a refusal of what
// the tree needs (a node, a texture, a component, the surface, the master
// shader) leaves no master shader, and perform answers false.
#include <gtest/gtest.h>

#include "FolderImportHarness.h"
#include "TrappedServices.h"
#include "SessionTest.h"

namespace {

using buildertest::FixtureFolder;
using buildertest::FolderImport;
using testing_support::Trap;

class FolderRefusal : public testing_support::SessionTest {
 protected:
  FolderRefusal() { testing_support::trapServices(session, trap); }
  void releaseFixture() override { trap.disarm(); }
  Trap trap;
};

TEST_F(FolderRefusal, AListingCutShortEndsPrepare) {
  FixtureFolder folder({"w_albedo.png", "w_normal.png", "w_metalness.png"});
  const struct {
    const char* call;
    int after;
    int nextCalls;  // at most
  } cases[] = {
      {"first", 0, 0},
      {"next", 1, 2},  // the second next and every one after it
      {"next", 0, 1},
      {"newFileObject", 2, 1},  // the folder's and the receiver's go through
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.call) + " after " + std::to_string(c.after));
    trap.arm(c.call, Trap::Kind::refuse, 0, c.after);
    trap.counts.clear();
    FolderImport run(session);
    EXPECT_EQ(run.start(folder.path()), mcerr::kNotCarriedOut);
    EXPECT_LE(trap.counts["next"], c.nextCalls);
    trap.disarm();
    run.release();
  }
  // A folder with nothing in it: first fails at the end, which is no
  // refusal.
  FixtureFolder empty({});
  FolderImport run(session);
  EXPECT_EQ(run.start(empty.path()), mcerr::kNoErr);
  EXPECT_EQ(run.popup("Albe").items, std::vector<std::string>{"<None>"});
  run.release();
}

// The dialog's top element, whose children the host will not hand out.
class TopWithoutChildren : public host::THostObject<IHostDialogElement> {
 public:
  TopWithoutChildren() : THostObject("dialog top") {}
  uint32 elementId() override { return fourCC("TopN"); }
  MCErr findChild(uint32, int32, IHostDialogElement** out) override {
    TMCCountedPtr<IHostDialogElement>::adopt(*out).reset();
    *out = nullptr;
    return mcerr::kNotCarriedOut;
  }
  MCErr setElementValue(const void*, uint32, int32, int32) override { return mcerr::kNotCarriedOut; }
  bool getElementValue(void*, uint32) override { return false; }
};

TEST_F(FolderRefusal, ADialogTheHostCannotFillMakesNothing) {
  FixtureFolder folder({"w_albedo.png"});
  FolderImport run(session);
  ASSERT_EQ(run.start(folder.path()), mcerr::kNoErr);
  auto top = host::makeHostObject<TopWithoutChildren>();
  EXPECT_EQ(run.exchanger->handleDialogEvent(host::dialogevents::kOpened, static_cast<IHostDialogElement*>(top.get())),
            mcerr::kNotCarriedOut);
  EXPECT_FALSE(run.confirmAndPerform());
  EXPECT_TRUE(session.scene().masterShaders.empty());
  run.release();
}

TEST_F(FolderRefusal, ARefusedPartOfTheTreeMakesNoMasterShader) {
  FixtureFolder folder({"w_albedo.png", "w_normal.png", "w_metalness.png", "w_ao.png"});
  for (const char* call : {"newValueNode", "newTextureMapNode", "createInstance", "getComponent",
                           "newMultiChannelShader", "createMasterShader"}) {
    SCOPED_TRACE(call);
    FolderImport run(session);
    ASSERT_EQ(run.start(folder.path()), mcerr::kNoErr);
    trap.arm(call, Trap::Kind::refuse);
    EXPECT_FALSE(run.confirmAndPerform());
    trap.disarm();
    EXPECT_TRUE(session.scene().masterShaders.empty());
    run.release();
  }
  FolderImport run(session);
  ASSERT_EQ(run.start(folder.path()), mcerr::kNoErr);
  EXPECT_TRUE(run.confirmAndPerform());
  EXPECT_EQ(session.scene().masterShaders.size(), 1u);
  run.release();
}

}  // namespace
