// Which file each role's pop-up starts at when the import dialog opens, as
// the host sees it: items appended, the selected item, the "IsRo" box.
#include <gtest/gtest.h>

#include "FolderImportHarness.h"

using namespace buildertest;

namespace {

// The strings of `files` belong to the braces that wrote them, not to the initializer_list, so a
// copy of a RoleCase must not outlive the array of cases. The tests therefore walk their cases by
// reference.
struct RoleCase {
  const char* why;
  std::initializer_list<std::string> files;
  // Four-character id of the pop-up, turned into a host code by codeOf.
  const char* popup;
  const char* selected;
};

// Runs the import up to the opened dialog on a folder of `files`.
class OpenedDialog {
 public:
  // A failed start is recorded without throwing, so the object still exists and its destructor
  // still runs. The import is only begun in a session that started.
  explicit OpenedDialog(std::initializer_list<std::string> files) : fFolder(files) {
    std::string error;
    started = fSession.start(error);
    EXPECT_TRUE(started) << error;
    if (started) status = fRun.start(fFolder.path());
  }
  // The import gives up what it holds before the session is torn down, because the teardown result
  // is itself checked. Any early return from a test also passes through here.
  ~OpenedDialog() {
    if (!started) return;
    fRun.release();
    std::vector<std::string> problems;
    EXPECT_EQ(fSession.teardown(problems), host::Teardown::Clean) << ::testing::PrintToString(problems);
  }
  std::string selected(const std::string& id) { return fRun.dialog.popup(codeOf(id))->selectedText(); }
  FolderImport& run() { return fRun; }

  bool started = false;
  // Starts at a value other than kNoErr, so that a session that never started fails the status
  // check of each test instead of passing as an opened dialog.
  MCErr status = -1;

 private:
  // Declaration order matters: fRun is built from fSession and is destroyed before it, and the
  // folder outlives both.
  FixtureFolder fFolder;
  host::Session fSession{testing_support::modulePath()};
  FolderImport fRun{fSession};
};

TEST(TextureRoles, PreselectsByKeywordSuffixWithTheKeywordAsTheOuterLoop) {
  // Keywords are tried in turn, and each is compared with the files in listing order. With
  // a_diffuse.png and b_albedo.png, "albedo" finds the second file before "diffuse" is tried at
  // all. The pop-up stays at "<None>" if no keyword of the role ends a name.
  const RoleCase cases[] = {
      {"earlier keyword beats listing order", {"brick_albedo.png", "brick_diffuse.png"}, "Albe", "brick_albedo.png"},
      {"... also when listed second", {"a_diffuse.png", "b_albedo.png"}, "Albe", "b_albedo.png"},
      {"first file of the winning keyword", {"a_albedo.png", "b_albedo.png"}, "Albe", "a_albedo.png"},
      {"case folded on the file side", {"Wall_ALBEDO.png"}, "Albe", "Wall_ALBEDO.png"},
      {"extension not compared", {"wall_normal.tif"}, "Norm", "wall_normal.tif"},
      {"keyword must end the name", {"normal_wall.tif"}, "Norm", "<None>"},
      {"short keyword in an ordinary word", {"helmet.png"}, "Meta", "helmet.png"},
      {"ao ends cacao", {"cacao.jpg"}, "Ambi", "cacao.jpg"},
      {"col not at the end", {"wood_color.png"}, "Albe", "<None>"},
      {"basecolor", {"wood_basecolor.png"}, "Albe", "wood_basecolor.png"},
      {"gloss is no glossiness keyword", {"wood_gloss.png"}, "Glos", "<None>"},
      {"metalness before metal", {"x_metal.png", "y_metalness.png"}, "Meta", "y_metalness.png"},
      {"name equal to the keyword", {"ao.png"}, "Ambi", "ao.png"},
      {"name shorter than the keyword", {"o.png"}, "Ambi", "<None>"},
      {"glossiness beats roughness", {"wall_glossiness.png", "wall_roughness.png"}, "Glos", "wall_glossiness.png"},
      {"roughness when no glossiness", {"wall_rgh.png"}, "Glos", "wall_rgh.png"},
      {"displacement is never preselected", {"wall_displacement.png", "wall_disp.png"}, "Disp", "<None>"},
  };
  for (const RoleCase& c : cases) {
    SCOPED_TRACE(c.why);
    OpenedDialog d(c.files);
    // A fatal check leaves the whole test, so later cases are not run after a dialog that failed
    // to open.
    ASSERT_EQ(d.status, mcerr::kNoErr);
    EXPECT_EQ(d.selected(c.popup), c.selected);
  }
}

TEST(TextureRoles, TicksIsRoughnessOnlyForARoughnessMatch) {
  const struct {
    std::initializer_list<std::string> files;
    bool ticked;
  } cases[] = {
      {{"wall_roughness.png"}, true},
      {{"wall_glossiness.png", "wall_roughness.png"}, false},
      {{"wall_albedo.png"}, false},
  };
  for (const auto& c : cases) {
    OpenedDialog d(c.files);
    ASSERT_EQ(d.status, mcerr::kNoErr);
    EXPECT_EQ(d.run().isRoughnessTicked(), c.ticked) << *c.files.begin();
    // An unticked box must not be touched at all: zero calls, rather than one call that sets it to
    // false.
    EXPECT_EQ(d.run().dialog.checkBox(fourCC("IsRo"))->setCalls, c.ticked ? 1 : 0);
  }
}

TEST(TextureRoles, FillsEveryPopupWithTheNameListAndSelectsOnePerRole) {
  OpenedDialog d({"w_normal.png", "notes.txt", "w_albedo.png", "scene.qmx", "w_albedo.jpg", "w_ao.PNG"});
  ASSERT_EQ(d.status, mcerr::kNoErr);
  // Sorted, although the folder was filled in another order. The text and scene files are left
  // out, and an upper-case extension still counts as an image.
  const std::vector<std::string> names = {"<None>", "w_albedo.jpg", "w_albedo.png", "w_ao.PNG", "w_normal.png"};
  for (const char* id : {"Albe", "Glos", "Norm", "Meta", "Ambi", "Disp"}) {
    SCOPED_TRACE(id);
    const host::PopupMenuElement& menu = *d.run().dialog.popup(codeOf(id));
    EXPECT_EQ(menu.items, names);
    // One notification of 1 per pop-up, also for the roles that end at "<None>".
    EXPECT_EQ(menu.selectNotifies, std::vector<int32>{1});
  }
  EXPECT_EQ(d.selected("Albe"), "w_albedo.jpg");  // first in listing order
  EXPECT_EQ(d.selected("Ambi"), "w_ao.PNG");
  EXPECT_EQ(d.selected("Norm"), "w_normal.png");
  EXPECT_EQ(d.selected("Glos"), "<None>");
  EXPECT_EQ(d.selected("Meta"), "<None>");
}

}  // namespace
