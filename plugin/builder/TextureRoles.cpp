/*
 * Matches image names against keyword suffixes and puts the result in the import dialog's pop-ups.
 * preselectTextureRoles drives it: findFileForRole turns each keyword list into an index into the
 * file list, and fillRolePopup uses that same number as the selected item, so names must run
 * parallel to files. Index 0 means no match throughout.
 */
#include "builder/TextureRoles.h"

#include <initializer_list>

#include "common/AsciiCase.h"
#include "common/HostCalls.h"

namespace {
void fill(KeywordList& list, std::initializer_list<const char*> words) {
  for (const char* word : words) list.append(TMCString(word));
}

// Only the name is case folded, so keywords must be lower case. "Wood_Albedo" with "albedo"
// compares from index 11 - 6 = 5 and matches.
bool endsWithKeyword(const TMCString& name, const TMCString& keyword) {
  const size_t n = name.length();
  const size_t k = keyword.length();
  // Without this test n - k would wrap around, both being unsigned.
  if (k > n) return false;
  for (size_t i = 0; i < k; ++i)
    if (pbr::lowerAscii(name[n - k + i]) != keyword[i]) return false;
  return true;
}
}  // namespace

TextureRoleKeywords::TextureRoleKeywords() {
  fill(baseColor, {"albedo", "alb", "base_color", "basecolor", "col", "dif", "diffuse"});
  fill(glossiness, {"glossiness", "glo", "gls"});
  fill(roughness, {"roughness", "rou", "rgh"});
  fill(metalness, {"metalness", "metal", "metallic", "met", "ref", "reflection"});
  fill(ambientOcclusion, {"ambient_occlusion", "ao"});
  fill(normal, {"normal", "nor", "nrm"});
}

int32 findFileForRole(const FileList& files, const KeywordList& keywords) {
  for (const TMCString& keyword : keywords) {
    // Starts at 1 because 0 is the answer for no match; entry 0 is never examined.
    for (size_t i = 1; i < files.count(); ++i) {
      if (!files[i]) continue;
      TMCString name;
      files[i]->baseName(name);
      if (endsWithKeyword(name, keyword)) return static_cast<int32>(i);
    }
  }
  return 0;
}

void fillRolePopup(IHostDialogElement* top, uint32 elementId, int32 index, const NameList& names) {
  if (!top) return;
  TMCCountedPtr<IHostDialogElement> child;
  pbr::require(top->findChild(elementId, 0, child.put()), child, "findChild");
  const TMCCountedPtr<IHostPopupMenu> menu = child.query<IHostPopupMenu>();
  if (!menu) pbr::hostRefused("pop-up menu");
  // The items go in before the selection, which refers to one of them.
  for (const TMCString& name : names) pbr::require(menu->appendItem(name), "appendItem");
  pbr::require(menu->selectItem(index, 1), "selectItem");
}

void preselectTextureRoles(IHostDialogElement* top, const FileList& files, const NameList& names,
                           const TextureRoleKeywords& keywords) {
  using namespace roleelements;
  fillRolePopup(top, kBaseColor, findFileForRole(files, keywords.baseColor), names);

  int32 gloss = findFileForRole(files, keywords.glossiness);
  // Roughness is searched only when no glossiness keyword matched; both share the one pop-up, and
  // the tick tells them apart.
  if (gloss == 0) {
    gloss = findFileForRole(files, keywords.roughness);
    if (gloss != 0 && top) {
      TMCCountedPtr<IHostDialogElement> isRoughness;
      pbr::require(top->findChild(kIsRoughness, 0, isRoughness.put()), isRoughness, "findChild");
      const bool ticked = true;
      pbr::require(isRoughness->setElementValue(&ticked, fourCC("bool"), 1, 1), "setElementValue");
    }
  }
  fillRolePopup(top, kGlossiness, gloss, names);

  fillRolePopup(top, kNormal, findFileForRole(files, keywords.normal), names);
  fillRolePopup(top, kMetalness, findFileForRole(files, keywords.metalness), names);
  fillRolePopup(top, kAmbientOcclusion, findFileForRole(files, keywords.ambientOcclusion), names);
  // Displacement has no keyword list, so it starts at 0.
  fillRolePopup(top, kDisplacement, 0, names);
}
