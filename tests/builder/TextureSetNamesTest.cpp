// Texture sets named as real libraries, texturing tools and game projects
// name them: what the folder dialog preselects for each role (as the host
// sees it) and why, and every file left out with the reason.
#include <gtest/gtest.h>

#include "FolderImportHarness.h"
#include "TextureSetsSupport.h"

using namespace buildertest;

namespace {

// Runs whole texture sets, named by various conventions, through the import dialog and checks each
// role's choice and each file left over. The file list is read back from the opened dialog and
// given to chooseTextureSet, whose result is described as text and compared with the table. The
// dialog's selected items and roughness box are then compared with the same expected strings, so
// the chooser and the dialog cannot drift apart unnoticed. The tables hold five roles in a fixed
// order that the test's loop relies on.
struct SetCase {
  const char* convention;
  // The order here need not be the listing order; the dialog's own list decides which of two equal
  // candidates comes first.
  std::initializer_list<std::string> files;
  // "Albe", "Glos", "Norm", "Meta", "Ambi": "FILE (RULE WORDS)" or "<None>"
  const char* roles[5];
  // Compared as a whole, so a missing, extra or misplaced entry fails the case. An entry without a
  // detail has no parentheses.
  std::vector<std::string> unused;  // "FILE: WHY (DETAIL)", in listing order
};

// In every set, each file appears exactly once: as the choice for a role or in the unused list. In
// the first set, seven files give four choices and three left over. There nor_gl beats nor_dx,
// which is reported as the other convention; in the last set the DirectX normal map is the only
// one and is therefore chosen. The last set also has "Metal" in every name, yet Meta stays
// "<None>". Among the Planks files, 4K beats 2K, and of the two 4K files the .jpg comes first in
// the listing, making the .png a duplicate.
const SetCase kSets[] = {
    {"free library, snake case, resolution last",
     {"rock_wall_02_diff_1k.png", "rock_wall_02_nor_gl_1k.png", "rock_wall_02_nor_dx_1k.png", "rock_wall_02_rough_1k.png",
      "rock_wall_02_arm_1k.png", "rock_wall_02_ao_1k.png", "rock_wall_02_disp_1k.png"},
     {"rock_wall_02_diff_1k.png (words diff)", "rock_wall_02_rough_1k.png (words rough) IsRo",
      "rock_wall_02_nor_gl_1k.png (words nor gl)", "<None>", "rock_wall_02_ao_1k.png (words ao)"},
     {"rock_wall_02_arm_1k.png: packed (occlusion, roughness, metalness)", "rock_wall_02_disp_1k.png: displacement",
      "rock_wall_02_nor_dx_1k.png: other-convention (DirectX style)"}},
    {"free library, TitleCase role after a resolution-format tag",
     {"Bricks076C_1K-PNG_Color.png", "Bricks076C_1K-PNG_NormalGL.png", "Bricks076C_1K-PNG_NormalDX.png",
      "Bricks076C_1K-PNG_Roughness.png", "Bricks076C_1K-PNG_AmbientOcclusion.png", "Bricks076C_1K-PNG_Metalness.png",
      "Bricks076C_1K-PNG_Displacement.png", "Bricks076C.png"},
     {"Bricks076C_1K-PNG_Color.png (words color)", "Bricks076C_1K-PNG_Roughness.png (keyword roughness) IsRo",
      "Bricks076C_1K-PNG_NormalGL.png (words normal gl)", "Bricks076C_1K-PNG_Metalness.png (keyword metalness)",
      "Bricks076C_1K-PNG_AmbientOcclusion.png (words ambient occlusion)"},
     {"Bricks076C.png: no-role-word", "Bricks076C_1K-PNG_Displacement.png: displacement",
      "Bricks076C_1K-PNG_NormalDX.png: other-convention (DirectX style)"}},
    {"free library, UPPER abbreviations and a colour variant",
     {"StoneBricks001_COL_1K.png", "StoneBricks001_COL_VAR1_1K.png", "StoneBricks001_AO_1K.png",
      "StoneBricks001_DISP_1K.png", "StoneBricks001_NRM_1K.png", "StoneBricks001_ROUGH_1K.png"},
     {"StoneBricks001_COL_1K.png (words col)", "StoneBricks001_ROUGH_1K.png (words rough) IsRo",
      "StoneBricks001_NRM_1K.png (words nrm)", "<None>", "StoneBricks001_AO_1K.png (words ao)"},
     {"StoneBricks001_COL_VAR1_1K.png: duplicate (StoneBricks001_COL_1K.png)", "StoneBricks001_DISP_1K.png: displacement"}},
    {"texturing tool, metal-rough preset",
     {"Crate_Wood_BaseColor.png", "Crate_Wood_Roughness.png", "Crate_Wood_Metallic.png", "Crate_Wood_Normal.png",
      "Crate_Wood_Height.png", "Crate_Wood_Emissive.png", "Crate_Wood_Mixed_AO.png"},
     {"Crate_Wood_BaseColor.png (keyword basecolor)", "Crate_Wood_Roughness.png (keyword roughness) IsRo",
      "Crate_Wood_Normal.png (keyword normal)", "Crate_Wood_Metallic.png (keyword metallic)",
      "Crate_Wood_Mixed_AO.png (keyword ao)"},
     {"Crate_Wood_Emissive.png: no-role-word (emission)", "Crate_Wood_Height.png: displacement"}},
    {"texturing tool, engine presets",
     {"Robot_AlbedoTransparency.png", "Robot_MetallicSmoothness.png", "Robot_Normal_OpenGL.png", "Robot_MaskMap.png",
      "Robot_OcclusionRoughnessMetallic.png"},
     {"Robot_AlbedoTransparency.png (words albedo)", "<None>", "Robot_Normal_OpenGL.png (words normal open gl)", "<None>",
      "<None>"},
     {"Robot_MaskMap.png: packed (metalness, occlusion, detail mask, smoothness)",
      "Robot_MetallicSmoothness.png: packed (metalness, smoothness in alpha)",
      "Robot_OcclusionRoughnessMetallic.png: packed (occlusion, roughness, metalness)"}},
    {"game engine, single letters",
     {"T_Rock_D.png", "T_Rock_N.png", "T_Rock_R.png", "T_Rock_M.png", "T_Rock_ORM.png"},
     {"T_Rock_D.png (words d)", "T_Rock_R.png (words r) IsRo", "T_Rock_N.png (words n)", "T_Rock_M.png (words m)", "<None>"},
     {"T_Rock_ORM.png: packed (occlusion, roughness, metalness)"}},
    {"glTF export",
     {"material_baseColor.png", "material_normal.png", "material_metallicRoughness.png", "material_occlusion.png",
      "material_emissive.png"},
     {"material_baseColor.png (keyword basecolor)", "<None>", "material_normal.png (keyword normal)", "<None>",
      "material_occlusion.png (words occlusion)"},
     {"material_emissive.png: no-role-word (emission)",
      "material_metallicRoughness.png: packed (roughness in green, metalness in blue)"}},
    {"older engines",
     {"wall_diff.tga", "wall_ddn.tga", "wall_spec.tga", "wall_gloss.tga", "wall_bump.tga"},
     {"wall_diff.tga (words diff)", "wall_gloss.tga (words gloss)", "wall_ddn.tga (words ddn)", "<None>", "<None>"},
     {"wall_bump.tga: displacement", "wall_spec.tga: no-role-word (specular)"}},
    {"game project abbreviations",
     {"barrel_alb.png", "barrel-nm.png", "barrel_rgh.png", "barrel_mtl.png", "barrel_mask.png"},
     {"barrel_alb.png (keyword alb)", "barrel_rgh.png (keyword rgh) IsRo", "barrel-nm.png (words nm)",
      "barrel_mtl.png (words mtl)", "<None>"},
     {"barrel_mask.png: no-role-word (mask)"}},
    {"hand-named, bare roles",
     {"color.jpg", "normal.jpg", "roughness.jpg", "ambientOcclusion.jpg", "height.png", "metalness.jpg"},
     {"color.jpg (words color)", "roughness.jpg (keyword roughness) IsRo", "normal.jpg (keyword normal)",
      "metalness.jpg (keyword metalness)", "ambientOcclusion.jpg (words ambient occlusion)"},
     {"height.png: displacement"}},
    {"hand-named, role in the middle",
     {"Mage_Torso_CLR_Boy.tga", "Mage_Torso_NRM_Boy.tga", "Mage_Torso_SPEC_Boy.tga", "heavydoor_1024_DIF.png"},
     {"heavydoor_1024_DIF.png (keyword dif)", "<None>", "Mage_Torso_NRM_Boy.tga (words nrm)", "<None>", "<None>"},
     {"Mage_Torso_CLR_Boy.tga: duplicate (heavydoor_1024_DIF.png)", "Mage_Torso_SPEC_Boy.tga: no-role-word (specular)"}},
    {"two resolutions, two formats and previews",
     {"Planks_Albedo_2K.jpg", "Planks_Albedo_4K.jpg", "Planks_Albedo_4K.png", "Planks_Normal_4K.png",
      "Planks_Roughness_4K.png", "Planks_Preview.jpg", "Planks_sphere_render.png", "Planks_Albedo_thumb.png"},
     {"Planks_Albedo_4K.jpg (words albedo)", "Planks_Roughness_4K.png (words roughness) IsRo",
      "Planks_Normal_4K.png (words normal)", "<None>", "<None>"},
     {"Planks_Albedo_2K.jpg: duplicate (Planks_Albedo_4K.jpg)", "Planks_Albedo_4K.png: duplicate (Planks_Albedo_4K.jpg)",
      "Planks_Albedo_thumb.png: preview", "Planks_Preview.jpg: preview", "Planks_sphere_render.png: preview"}},
    {"a stem that holds a role word",
     {"Metal_Plate_BaseColor_2k.png", "Metal_Plate_Roughness_2k.png", "Metal_Plate_Emissive_2k.png",
      "Metal_Plate_Normal_DirectX_2k.png"},
     {"Metal_Plate_BaseColor_2k.png (words base color)", "Metal_Plate_Roughness_2k.png (words roughness) IsRo",
      "Metal_Plate_Normal_DirectX_2k.png (words normal direct x)", "<None>", "<None>"},
     {"Metal_Plate_Emissive_2k.png: no-role-word (emission)"}},
};

// Stops at the first set whose dialog does not open; other mismatches are collected, and the
// nested traces name the convention and the role.
TEST(TextureSets, PreselectsWhatRealSetsNameAndSaysWhatItLeftOut) {
  // Same order as SetCase::roles. A further role needs an entry here, a larger roles array, a
  // higher loop bound and a new string in every set.
  const char* const popups[] = {"Albe", "Glos", "Norm", "Meta", "Ambi"};
  for (const SetCase& c : kSets) {
    SCOPED_TRACE(c.convention);
    OpenedDialog d(c.files);
    ASSERT_EQ(d.status, mcerr::kNoErr);
    const std::vector<std::string>& items = d.run().popup("Albe").items;
    // Works on the items the dialog really shows, so filtering and sorting have already been done
    // and both sides see the same files.
    const texturesets::TextureSetChoice choice = texturesets::chooseTextureSet(listingOf(items));
    for (size_t r = 0; r < 5; ++r) {
      SCOPED_TRACE(popups[r]);
      // Every set must give all five strings: one left out would be a null pointer, from which a
      // std::string must not be built.
      const std::string expected = c.roles[r];
      // Compares file, rule, words and the IsRo mark together, for example "T_Rock_R.png (words r)
      // IsRo".
      EXPECT_EQ(describeRole(choice, popupRole(popups[r]), items), expected);
      // The dialog shows just the file, so the text from " (" on is dropped; "<None>" has no such
      // part and stays whole.
      EXPECT_EQ(d.selected(codeOf(popups[r])), expected.substr(0, expected.find(" (")));
    }
    // Index 1 is the Glos role, the one whose expected string may end with the mark. In the
    // older-engines set wall_gloss.tga is chosen without it, so the box must be clear.
    EXPECT_EQ(d.run().isRoughnessTicked(), std::string(c.roles[1]).ends_with(" IsRo"));
    // Displacement files are recognised but never preselected: rock_wall_02_disp_1k.png, for
    // instance, shows up in the unused list with the reason "displacement".
    EXPECT_EQ(d.selected(codeOf("Disp")), "<None>");
    EXPECT_EQ(describeUnused(choice, items), c.unused);
  }
}

}  // namespace
