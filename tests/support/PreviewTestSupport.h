// The fixture of the preview tests: a host session with a tree maker.
#pragma once

#include "SessionTest.h"
#include "TreeMaker.h"

namespace preview_test {

// A started session with a tree maker, whose trees are released before the
// teardown check.
class PreviewSessionTest : public testing_support::SessionTest {
 protected:
  void releaseFixture() override { tree.release(); }
  TreeMaker tree{session};
};

}  // namespace preview_test
