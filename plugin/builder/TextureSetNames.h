// Which image of a texture folder serves which material role, read from the
// file names alone: no host call, so that a host that shows the folder
// dialog can also say why each pop-up starts where it does.
//
// The keyword rule comes first, as it always was: the earliest keyword of a
// role that ends a base name (case folded) wins, then the first such file.
// A role it leaves without a file gets a second look, which reads each name
// as words (split at "_", "-", ".", spaces, where lower case turns to upper
// case, where letters turn to digits and where digits turn to a word of two
// letters or more), leaves out resolution, format,
// quality and version words and the stem the set's names share, and finds a
// role's words among the rest (the last role word of a name decides).
// Packed maps (several channels in one image) serve no role, not even by
// keyword; previews and renders of the material are never maps. Several
// candidates of one role are settled in this order: for a normal map the
// host's convention (OpenGL style), then no convention tag, then the other;
// then the candidate that shares its stem and resolution with the files of
// the most other roles; then the order of the role's words and the listing
// order, as the keyword rule settles them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace texturesets {

// The dialog's pop-ups, in their order: "Albe", "Glos", "Norm", "Meta",
// "Ambi", "Disp".
enum class Role { BaseColor, Glossiness, Normal, Metalness, Occlusion, Displacement };
inline constexpr size_t kRoleCount = 6;

// How a role's file was found.
enum class Rule { None, Keyword, Words };

// Why an image serves no role.
enum class Unused {
  Packed,           // several channels in one image; the detail says which, when the name tells
  OtherConvention,  // a second normal map, in the convention the host does not read
  Preview,          // a preview, thumbnail or render of the material
  Displacement,     // a height or displacement map: the displacement pop-up is kept by hand, never built
  Duplicate,        // another candidate of a role won; the detail is the file that won
  NoRoleWord,       // the detail names what the name says it is, when it says
};

// Which way up a normal map's green channel points.
enum class Convention { Unknown, OpenGL, DirectX };
// The host's normal map reads green as +v, up the image: OpenGL style.
inline constexpr Convention kHostConvention = Convention::OpenGL;

struct TextureName {
  std::string fileName;  // with its extension, as the dialog lists it
  std::string baseName;  // without it, as the host's file object gives it
};

struct RoleChoice {
  size_t file = 0;  // index into the listing; 0 is no file
  Rule rule = Rule::None;
  std::string words;  // the keyword, or the role words that matched ("nor gl")
};

struct LeftOut {
  size_t file = 0;
  Unused why = Unused::NoRoleWord;
  std::string detail;
  Role role = Role::Displacement;  // the role it was a candidate for (Duplicate, OtherConvention)
};

struct TextureSetChoice {
  RoleChoice roles[kRoleCount];  // "Disp" never holds a file
  bool roughness = false;        // "Glos" holds a roughness map: "IsRo" is ticked
  std::vector<LeftOut> unused;   // every other image, in listing order
};

// The keyword rule's lists, each in precedence order (lower-case ASCII).
struct KeywordLists {
  std::vector<std::string_view> baseColor;
  std::vector<std::string_view> glossiness;
  std::vector<std::string_view> roughness;
  std::vector<std::string_view> metalness;
  std::vector<std::string_view> occlusion;
  std::vector<std::string_view> normal;
};
// The rule's own keywords.
const KeywordLists& ruleKeywords();

// The preselection of a folder whose listing is `files`; entry 0 stands for
// no file and is never chosen. Any bytes, any length.
TextureSetChoice chooseTextureSet(const std::vector<TextureName>& files, const KeywordLists& keywords = ruleKeywords());

// The normal-map convention a base name tells by its words ("nor_gl",
// "NormalDX", "Normal_OpenGL").
Convention conventionOfName(const std::string& baseName);

}  // namespace texturesets
