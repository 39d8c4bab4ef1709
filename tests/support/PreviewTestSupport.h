// The fixture of the preview tests: a host session with a tree maker.
#pragma once

#include <string>
#include <vector>

#include "SessionTest.h"
#include "StressMaterials.h"
#include "TreeMaker.h"

namespace preview_test {

// A started session with a tree maker, whose trees are released before the
// teardown check.
class PreviewSessionTest : public testing_support::SessionTest {
 protected:
  void releaseFixture() override { tree.release(); }
  TreeMaker tree{session};
};

// The same, with the stress materials made on first use and found by name.
class StressSessionTest : public PreviewSessionTest {
 protected:
  IHostShaderNode* stress(const std::string& name) {
    if (materials.empty()) materials = stressMaterials(tree);
    for (const StressMaterial& m : materials)
      if (m.name == name) return m.root;
    ADD_FAILURE() << "no stress material " << name;
    return nullptr;
  }
  std::vector<StressMaterial> materials;
};

}  // namespace preview_test
