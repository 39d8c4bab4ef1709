// The preselection of builder/TextureSetNames.h in words, for tables of
// expected choices: "FILE (keyword KW)", "FILE (words W)" or "<None>" per
// role, and "FILE: WHY (DETAIL)" per unused file.
#pragma once

#include <string>
#include <vector>

#include "builder/TextureSetNames.h"

namespace buildertest {

// The listing as the module reads it from the dialog's items ("<None>"
// first): each base name is the file name without its last extension.
inline std::vector<texturesets::TextureName> listingOf(const std::vector<std::string>& items) {
  std::vector<texturesets::TextureName> listing(items.size());
  for (size_t i = 1; i < items.size(); ++i) {
    const size_t dot = items[i].find_last_of('.');
    listing[i] = {items[i], dot != std::string::npos && dot > 0 ? items[i].substr(0, dot) : items[i]};
  }
  return listing;
}

inline texturesets::Role popupRole(const std::string& popup) {
  using texturesets::Role;
  if (popup == "Albe") return Role::BaseColor;
  if (popup == "Glos") return Role::Glossiness;
  if (popup == "Norm") return Role::Normal;
  if (popup == "Meta") return Role::Metalness;
  if (popup == "Ambi") return Role::Occlusion;
  return Role::Displacement;
}

inline std::string describeRole(const texturesets::TextureSetChoice& choice, texturesets::Role role,
                                const std::vector<std::string>& items) {
  const texturesets::RoleChoice& r = choice.roles[static_cast<size_t>(role)];
  if (r.file == 0) return "<None>";
  std::string text = items[r.file] + (r.rule == texturesets::Rule::Keyword ? " (keyword " : " (words ") + r.words + ")";
  if (role == texturesets::Role::Glossiness && choice.roughness) text += " IsRo";
  return text;
}

inline std::vector<std::string> describeUnused(const texturesets::TextureSetChoice& choice,
                                               const std::vector<std::string>& items) {
  using texturesets::Unused;
  std::vector<std::string> lines;
  for (const texturesets::LeftOut& left : choice.unused) {
    const char* why = "";
    switch (left.why) {
      case Unused::Packed: why = "packed"; break;
      case Unused::OtherConvention: why = "other-convention"; break;
      case Unused::Preview: why = "preview"; break;
      case Unused::Displacement: why = "displacement"; break;
      case Unused::Duplicate: why = "duplicate"; break;
      case Unused::NoRoleWord: why = "no-role-word"; break;
    }
    lines.push_back(items[left.file] + ": " + why + (left.detail.empty() ? "" : " (" + left.detail + ")"));
  }
  return lines;
}

}  // namespace buildertest
