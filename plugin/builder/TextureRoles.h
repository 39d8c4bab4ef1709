// Texture-role classification: for each material role, the image of the
// folder preselected in the import dialog's pop-up for that role, as
// chooseTextureSet (builder/TextureSetNames.h) reads the names.
#pragma once

#include "files/DirectoryListing.h"

using KeywordList = TMCArray<TMCString>;

// The keyword rule's six lists, each in precedence order, as the import
// command holds them (filled from texturesets::ruleKeywords()).
struct TextureRoleKeywords {
  TextureRoleKeywords();
  KeywordList baseColor;
  KeywordList glossiness;
  KeywordList roughness;
  KeywordList metalness;
  KeywordList ambientOcclusion;
  KeywordList normal;
};

// Dialog elements of the roles.
namespace roleelements {
constexpr uint32 kTop = fourCC("TopN");
constexpr uint32 kBaseColor = fourCC("Albe");
constexpr uint32 kGlossiness = fourCC("Glos");
constexpr uint32 kIsRoughness = fourCC("IsRo");
constexpr uint32 kNormal = fourCC("Norm");
constexpr uint32 kMetalness = fourCC("Meta");
constexpr uint32 kAmbientOcclusion = fourCC("Ambi");
constexpr uint32 kDisplacement = fourCC("Disp");
}  // namespace roleelements

// Appends every name to the pop-up `elementId` below `top` and selects
// `index`. The dialog is the module's own: an element the host does not
// find, one that is no pop-up, and every refused call end the preselection
// (pbr::hostRefused).
void fillRolePopup(IHostDialogElement* top, uint32 elementId, int32 index, const NameList& names);

// The whole preselection: each pop-up at the file chosen for its role
// ("Disp" at "<None>"); a roughness map in "Glos" ticks "IsRo" (never
// clears it). Raises as fillRolePopup does.
void preselectTextureRoles(IHostDialogElement* top, const FileList& files, const NameList& names,
                           const TextureRoleKeywords& keywords);
