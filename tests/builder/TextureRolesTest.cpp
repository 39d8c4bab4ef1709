// Which file each role's pop-up starts at when the import dialog opens, as
// the host sees it (items appended, the selected item, the "IsRo" box), and
// why: the keyword rule, and the second look where the rule finds nothing.
#include <gtest/gtest.h>

#include "FolderImportHarness.h"
#include "TextureSetsSupport.h"

using namespace buildertest;

namespace {

// Opens the import dialog on a folder of named files and checks what it preselects, ticks and
// lists. Each role case is judged twice: by the item selected in the dialog, and by
// chooseTextureSet run on the dialog's own file list, which also tells the rule and words behind
// the choice. The two must agree, so a right file found for the wrong reason still fails. The
// other tests watch the roughness box and the items of the six pop-ups.
struct RoleCase {
  const char* why;
  std::initializer_list<std::string> files;
  // Four-character id of the pop-up under test; the other pop-ups are not looked at in that case.
  const char* popup;
  const char* selected;  // the file, and the rule and words that chose it
};

// With a_diffuse.png and b_albedo.png, the keyword albedo is tried on both files before diffuse is
// tried on either, so b_albedo.png wins although it is listed second. With the loops swapped,
// a_diffuse.png would win.
TEST(TextureRoles, PreselectsByKeywordSuffixWithTheKeywordAsTheOuterLoop) {
  const RoleCase cases[] = {
      {"earlier keyword beats listing order", {"brick_albedo.png", "brick_diffuse.png"}, "Albe", "brick_albedo.png (keyword albedo)"},
      {"... also when listed second", {"a_diffuse.png", "b_albedo.png"}, "Albe", "b_albedo.png (keyword albedo)"},
      {"first file of the winning keyword", {"a_albedo.png", "b_albedo.png"}, "Albe", "a_albedo.png (keyword albedo)"},
      {"case folded on the file side", {"Wall_ALBEDO.png"}, "Albe", "Wall_ALBEDO.png (keyword albedo)"},
      {"extension not compared", {"wall_normal.tif"}, "Norm", "wall_normal.tif (keyword normal)"},
      {"short keyword in an ordinary word", {"helmet.png"}, "Meta", "helmet.png (keyword met)"},
      {"ao ends cacao", {"cacao.jpg"}, "Ambi", "cacao.jpg (keyword ao)"},
      {"basecolor", {"wood_basecolor.png"}, "Albe", "wood_basecolor.png (keyword basecolor)"},
      {"metalness before metal", {"x_metal.png", "y_metalness.png"}, "Meta", "y_metalness.png (keyword metalness)"},
      {"name equal to the keyword", {"ao.png"}, "Ambi", "ao.png (keyword ao)"},
      {"name shorter than the keyword", {"o.png"}, "Ambi", "<None>"},
      {"glossiness beats roughness", {"wall_glossiness.png", "wall_roughness.png"}, "Glos", "wall_glossiness.png (keyword glossiness)"},
      {"roughness when no glossiness", {"wall_rgh.png"}, "Glos", "wall_rgh.png (keyword rgh) IsRo"},
      {"displacement is never preselected", {"wall_displacement.png", "wall_disp.png"}, "Disp", "<None>"},
      // Where no keyword ends the name, the second look reads the words.
      {"keyword must end the name", {"normal_wall.tif"}, "Norm", "normal_wall.tif (words normal)"},
      {"col not at the end", {"wood_color.png"}, "Albe", "wood_color.png (words color)"},
      {"gloss is no glossiness keyword", {"wood_gloss.png"}, "Glos", "wood_gloss.png (words gloss)"},
      {"the rule first, the words only for an empty role", {"a_color.png", "b_diffuse.png"}, "Albe", "b_diffuse.png (keyword diffuse)"},
      {"words split at case and digits, a version left out", {"Wall01Albedo2K_v2.png"}, "Albe", "Wall01Albedo2K_v2.png (words albedo)"},
      {"a single letter only alone", {"Rock_Normal_A.png"}, "Albe", "<None>"},
      {"a preview is never a map", {"wall_color_preview.png"}, "Albe", "<None>"},
      {"glued packed map beside its size", {"metalgloss2048.png"}, "Glos", "<None>"},
      // A packed map ends with a keyword, yet is no map of one channel.
      {"glTF metal-rough is packed", {"material_metallicRoughness.png"}, "Glos", "<None>"},
      {"... also for metalness", {"material_metallicRoughness.png"}, "Meta", "<None>"},
      {"engine preset is packed", {"Crate_OcclusionRoughnessMetallic.png"}, "Meta", "<None>"},
      {"glTF spec-gloss is packed", {"material_specularGlossiness.png"}, "Glos", "<None>"},
      {"a packed map leaves the keyword to the next file", {"a_roughnessMetallic.png", "b_metallic.png"}, "Meta", "b_metallic.png (keyword metallic)"},
  };
  for (const RoleCase& c : cases) {
    SCOPED_TRACE(c.why);
    OpenedDialog d(c.files);
    // A failure here ends the whole test, not just this case, since the checks below need an
    // opened dialog.
    ASSERT_EQ(d.status, mcerr::kNoErr);
    const std::string expected = c.selected;
    // Cuts the reason off: "wall_rgh.png (keyword rgh) IsRo" becomes "wall_rgh.png". "<None>"
    // holds no " (", so find returns npos and the whole string is kept. A file name that itself
    // contains " (" would be cut too early.
    EXPECT_EQ(d.selected(codeOf(c.popup)), expected.substr(0, expected.find(" (")));
    // The list is read from the Albe pop-up whatever role is tested, as all six pop-ups are
    // expected to hold the same items.
    const texturesets::TextureSetChoice choice = texturesets::chooseTextureSet(listingOf(d.run().popup("Albe").items));
    EXPECT_EQ(describeRole(choice, popupRole(c.popup), d.run().popup("Albe").items), expected);
  }
}

// The box follows the file chosen for the Glos role, not the mere presence of a roughness file:
// with both wall_glossiness.png and wall_roughness.png, glossiness wins and the box stays clear. A
// packed metallic-roughness map is not chosen, so it ticks nothing either.
TEST(TextureRoles, TicksIsRoughnessOnlyForARoughnessMatch) {
  const struct {
    std::initializer_list<std::string> files;
    bool ticked;
  } cases[] = {
      {{"wall_roughness.png"}, true},
      {{"wall_rough_2k.png"}, true},
      {{"wall_glossiness.png", "wall_roughness.png"}, false},
      {{"wall_gloss_2k.png", "wall_rough_2k.png"}, false},
      {{"wall_albedo.png"}, false},
      {{"material_metallicRoughness.png"}, false},
  };
  for (const auto& c : cases) {
    OpenedDialog d(c.files);
    ASSERT_EQ(d.status, mcerr::kNoErr);
    EXPECT_EQ(d.run().isRoughnessTicked(), c.ticked) << *c.files.begin();
    // Where there is no roughness match the box must not be touched at all, which is stricter than
    // finding it clear; where there is one, it is set exactly once.
    EXPECT_EQ(d.run().dialog.checkBox(fourCC("IsRo"))->setCalls, c.ticked ? 1 : 0);
  }
}

TEST(TextureRoles, FillsEveryPopupWithTheNameListAndSelectsOnePerRole) {
  // Given out of order on purpose of the listing check: the .txt and .qmx files must drop out,
  // while the upper-case extension .PNG must be accepted.
  OpenedDialog d({"w_normal.png", "notes.txt", "w_albedo.png", "scene.qmx", "w_albedo.jpg", "w_ao.PNG"});
  ASSERT_EQ(d.status, mcerr::kNoErr);
  // The "<None>" entry comes first, then the files by name, so w_albedo.jpg precedes w_albedo.png
  // whatever order they were given in.
  const std::vector<std::string> names = {"<None>", "w_albedo.jpg", "w_albedo.png", "w_ao.PNG", "w_normal.png"};
  for (const char* id : {"Albe", "Glos", "Norm", "Meta", "Ambi", "Disp"}) {
    SCOPED_TRACE(id);
    const host::PopupMenuElement& menu = *d.run().dialog.popup(codeOf(id));
    EXPECT_EQ(menu.items, names);
    // One entry means one selection per pop-up, made with the notify value 1. This holds for Glos,
    // Meta and Disp too, where no file matches.
    EXPECT_EQ(menu.selectNotifies, std::vector<int32>{1});
  }
  EXPECT_EQ(d.selected(codeOf("Albe")), "w_albedo.jpg");  // first in listing order
  EXPECT_EQ(d.selected(codeOf("Ambi")), "w_ao.PNG");
  EXPECT_EQ(d.selected(codeOf("Norm")), "w_normal.png");
  EXPECT_EQ(d.selected(codeOf("Glos")), "<None>");
  EXPECT_EQ(d.selected(codeOf("Meta")), "<None>");
}

}  // namespace
