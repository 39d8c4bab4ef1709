/*
 * Offers the listed texture files in the import dialog's pop-ups and preselects one per material
 * role by its name. The file names are turned into a plain listing, the texture set rules choose
 * from it, and the chosen positions go straight to the pop-ups. This works only while files, names
 * and listing share the same indexes.
 */
#include "builder/TextureRoles.h"

#include "builder/TextureSetNames.h"
#include "common/HostCalls.h"

namespace {
std::string text(const TMCString& s) { return std::string(s.data(), s.length()); }

void fill(KeywordList& list, const std::vector<std::string_view>& words) {
  for (const std::string_view word : words) list.append(TMCString(word));
}

// The views point into the strings of `list`, which must stay alive and unchanged while they are
// used.
std::vector<std::string_view> views(const KeywordList& list) {
  std::vector<std::string_view> out;
  for (const TMCString& keyword : list) out.push_back(keyword.view());
  return out;
}

// The position in the listing doubles as the pop-up item: a file at listing[2] selects item 2.
int32 indexOf(const texturesets::TextureSetChoice& choice, texturesets::Role role) {
  return static_cast<int32>(choice.roles[static_cast<size_t>(role)].file);
}
}  // namespace

TextureRoleKeywords::TextureRoleKeywords() {
  const texturesets::KeywordLists& rule = texturesets::ruleKeywords();
  fill(baseColor, rule.baseColor);
  fill(glossiness, rule.glossiness);
  fill(roughness, rule.roughness);
  fill(metalness, rule.metalness);
  fill(ambientOcclusion, rule.occlusion);
  fill(normal, rule.normal);
}

// Items are appended without clearing the menu, so filling the same pop-up twice would list every
// name twice. They must be in place before one can be selected.
void fillRolePopup(IHostDialogElement* top, uint32 elementId, int32 index, const NameList& names) {
  if (!top) return;
  TMCCountedPtr<IHostDialogElement> child;
  pbr::require(top->findChild(elementId, 0, child.put()), child, "findChild");
  const TMCCountedPtr<IHostPopupMenu> menu = child.query<IHostPopupMenu>();
  if (!menu) pbr::hostRefused("pop-up menu");
  for (const TMCString& name : names) pbr::require(menu->appendItem(name), "appendItem");
  pbr::require(menu->selectItem(index, 1), "selectItem");
}

void preselectTextureRoles(IHostDialogElement* top, const FileList& files, const NameList& names,
                           const TextureRoleKeywords& keywords) {
  using namespace roleelements;
  using texturesets::Role;
  // Entry 0 stands for no file. It and any null file keep blank names instead of being skipped, so
  // later positions do not shift.
  std::vector<texturesets::TextureName> listing(files.count());
  for (size_t i = 1; i < files.count(); ++i) {
    if (!files[i]) continue;
    TMCString name;
    files[i]->fileName(name);
    listing[i].fileName = text(name);
    files[i]->baseName(name);
    listing[i].baseName = text(name);
  }
  const texturesets::KeywordLists lists{views(keywords.baseColor), views(keywords.glossiness),
                                       views(keywords.roughness), views(keywords.metalness),
                                       views(keywords.ambientOcclusion), views(keywords.normal)};
  const texturesets::TextureSetChoice choice = texturesets::chooseTextureSet(listing, lists);

  fillRolePopup(top, kBaseColor, indexOf(choice, Role::BaseColor), names);
  // The box is only ever ticked here, never cleared. Its value later makes the import invert the
  // gloss texture, turning roughness into glossiness.
  if (choice.roughness && top) {
    TMCCountedPtr<IHostDialogElement> isRoughness;
    pbr::require(top->findChild(kIsRoughness, 0, isRoughness.put()), isRoughness, "findChild");
    const bool ticked = true;
    pbr::require(isRoughness->setElementValue(&ticked, fourCC("bool"), 1, 1), "setElementValue");
  }
  fillRolePopup(top, kGlossiness, indexOf(choice, Role::Glossiness), names);
  fillRolePopup(top, kNormal, indexOf(choice, Role::Normal), names);
  fillRolePopup(top, kMetalness, indexOf(choice, Role::Metalness), names);
  fillRolePopup(top, kAmbientOcclusion, indexOf(choice, Role::Occlusion), names);
  // No role is chosen for displacement, so its pop-up starts on entry 0, the one without a file.
  fillRolePopup(top, kDisplacement, 0, names);
}
