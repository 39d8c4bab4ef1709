/*
 * Explains a folder dialog after it was confirmed: it runs the reading of texture-set names again
 * on the offered items and compares that choice with what the pop-ups held. The result is JSON
 * entries for the pop-ups and for the items none of them holds. Pop-up r is taken as role r, and
 * item 0 is the "<None>" entry, so both orders matter. The printer matches the "rule" and "why"
 * words written here, so the two sides must change together. A separate search looks one level
 * down for a subfolder with images.
 */
#include "output/FolderPreselection.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "builder/TextureSetNames.h"
#include "core/Utf8Paths.h"
#include "files/HostFiles.h"

namespace pbrhost {

namespace {

// Compared as text with what a pop-up holds, so it must be spelled exactly like the module's own
// item.
constexpr const char* kNoFile = "<None>";

// The base name as the host's file layer gives it: the name without its
// last extension (a leading dot starts no extension).
std::string baseNameOf(const std::string& fileName) {
  // "wood.v2.png" gives "wood.v2", while ".hidden" stays whole.
  const size_t dot = fileName.find_last_of('.');
  return dot != std::string::npos && dot > 0 ? fileName.substr(0, dot) : fileName;
}

const char* whyWord(texturesets::Unused why) {
  using texturesets::Unused;
  switch (why) {
    case Unused::Packed: return "packed";
    case Unused::OtherConvention: return "other-convention";
    case Unused::Preview: return "preview";
    case Unused::Displacement: return "displacement";
    case Unused::Duplicate: return "duplicate";
    case Unused::NoRoleWord: return "no-role-word";
  }
  // Reached only by a value outside the enumeration; the switch has no default, so a compiler can
  // point out a new reason that lacks a word.
  return "no-role-word";
}

host::Json unusedEntry(const std::string& file, const char* why, const std::string& detail) {
  host::Json entry = host::Json::object();
  entry.set("file", host::Json::string(file));
  entry.set("why", host::Json::string(why));
  entry.set("detail", host::Json::string(detail));
  return entry;
}

// A missing key reads as empty text. The static string gives the returned reference something that
// outlives the call.
const std::string& memberText(const host::Json& object, const std::string& key) {
  static const std::string none;
  for (const auto& [k, value] : object.members())
    if (k == key) return value.text();
  return none;
}

}  // namespace

FolderPreselection explainPreselection(const std::vector<std::string>& items, const std::vector<FolderPopup>& popups,
                                       bool roughnessOpened, bool roughnessConfirmed) {
  FolderPreselection out;
  // The listing has the same length as `items` and its slot 0 stays blank, so a file index in the
  // choice is also an index into `items`, and 0 can mean that no file was chosen.
  std::vector<texturesets::TextureName> listing(items.size());
  for (size_t i = 1; i < items.size(); ++i) listing[i] = {items[i], baseNameOf(items[i])};
  const texturesets::TextureSetChoice choice = texturesets::chooseTextureSet(listing);
  const auto chosenName = [&](size_t role) {
    const size_t file = choice.roles[role].file;
    return file != 0 && file < items.size() ? items[file] : std::string(kNoFile);
  };

  const size_t gloss = static_cast<size_t>(texturesets::Role::Glossiness);
  for (size_t r = 0; r < popups.size() && r < texturesets::kRoleCount; ++r) {
    const FolderPopup& popup = popups[r];
    host::Json entry = host::Json::object();
    entry.set("role", host::Json::string(popup.role));
    entry.set("file", host::Json::string(popup.confirmed));
    // The roughness box belongs to the glossiness role: toggling it counts as set by hand even
    // when the file stayed the same.
    const bool changed = popup.confirmed != popup.opened || (r == gloss && roughnessConfirmed != roughnessOpened);
    if (changed) {
      entry.set("rule", host::Json::string("set"));
    } else if (popup.confirmed == kNoFile) {
      entry.set("rule", host::Json::string("none"));
    } else if (popup.confirmed == chosenName(r)) {
      // The pop-up is untouched and agrees with the reading, so the rule and words of that reading
      // explain it.
      const texturesets::RoleChoice& chosen = choice.roles[r];
      entry.set("rule", host::Json::string(chosen.rule == texturesets::Rule::Keyword ? "keyword" : "words"));
      entry.set("words", host::Json::string(chosen.words));
    } else {
      // Untouched, yet different from what the reading chose: the reading's words would explain
      // another file, so none are given and a warning is added.
      entry.set("rule", host::Json::string("none"));
      out.warnings.push_back("the module preselected " + popup.confirmed + " for " + popup.role + " where its names read " +
                             chosenName(r) + " (a module of another version?); no reason is given for it");
    }
    out.preselection.push(std::move(entry));
  }

  // Looks at the confirmed items of all pop-ups, so an image moved by hand from one role to
  // another is not reported as unused.
  const auto held = [&](const std::string& item) {
    return std::any_of(popups.begin(), popups.end(), [&](const FolderPopup& p) { return p.confirmed == item; });
  };
  for (size_t i = 1; i < items.size(); ++i) {
    if (held(items[i])) continue;
    const auto left = std::find_if(choice.unused.begin(), choice.unused.end(),
                                   [&](const texturesets::LeftOut& l) { return l.file == i; });
    if (left != choice.unused.end()) {
      const size_t role = static_cast<size_t>(left->role);
      // A candidate that lost is compared with what its pop-up holds now.
      std::string detail = left->detail;
      // The reading names the winner it chose itself, but the pop-up may have been changed since.
      // If the reading preferred a.png and the pop-up now holds b.png, the detail says b.png; it
      // is empty when the pop-up holds "<None>".
      if (left->why == texturesets::Unused::Duplicate && role < popups.size())
        detail = popups[role].confirmed == kNoFile ? std::string() : popups[role].confirmed;
      out.unused.push(unusedEntry(items[i], whyWord(left->why), detail));
      continue;
    }
    // The module's choice for a role, changed by --set.
    std::string detail;
    // If the reading chose a.png for a role and the pop-up was set to b.png, a.png is reported as
    // a duplicate with the detail b.png. A pop-up set to "<None>" leaves the detail empty.
    for (size_t r = 0; r < popups.size() && r < texturesets::kRoleCount; ++r)
      if (choice.roles[r].file == i && popups[r].confirmed != kNoFile) detail = popups[r].confirmed;
    out.unused.push(unusedEntry(items[i], "duplicate", detail));
  }

  const size_t normal = static_cast<size_t>(texturesets::Role::Normal);
  // Judged by the name of the confirmed file, so a map chosen by hand is warned about as well.
  if (normal < popups.size() && popups[normal].confirmed != kNoFile &&
      texturesets::conventionOfName(baseNameOf(popups[normal].confirmed)) == texturesets::Convention::DirectX)
    out.warnings.push_back(popups[normal].confirmed +
                           " is a DirectX-style normal map; the host reads OpenGL style (+Y up), so its green channel "
                           "is the other way round");
  return out;
}

// Reads only the JSON entries, so empty arrays print nothing.
void printPreselection(std::ostream& out, const host::Json& preselection, const host::Json& unused) {
  for (const host::Json& entry : preselection.elements()) {
    const std::string& rule = memberText(entry, "rule");
    out << memberText(entry, "role") << ": " << memberText(entry, "file");
    if (rule == "keyword" || rule == "words")
      out << " (" << rule << " " << host::Json::string(memberText(entry, "words")).compact() << ")";
    else if (rule == "set")
      out << " (--set)";
    out << "\n";
  }
  for (const host::Json& entry : unused.elements()) {
    const std::string& why = memberText(entry, "why");
    const std::string& detail = memberText(entry, "detail");
    const std::string inBrackets = detail.empty() ? "" : " (" + detail + ")";
    out << "unused: " << memberText(entry, "file") << ": ";
    if (why == "packed")
      out << "packed map" << inBrackets;
    else if (why == "other-convention")
      out << "second normal map, " << (detail.empty() ? "other convention" : detail)
          << " (the host reads OpenGL style)";
    else if (why == "preview")
      out << "a preview or render of the material";
    else if (why == "displacement")
      out << "height or displacement map (kept in \"Disp\" by hand, never built)";
    else if (why == "duplicate")
      out << "another candidate for its role" << (detail.empty() ? "" : "; the pop-up holds " + detail);
    else
      out << "no role word" << inBrackets;
    out << "\n";
  }
}

std::optional<std::string> subfolderWithImages(const std::string& folder) {
  namespace fs = std::filesystem;
  // The error-code overloads keep file system errors from throwing; a folder that cannot be opened
  // gives no subfolders and so no answer.
  std::error_code ec;
  std::vector<std::string> found;
  for (fs::directory_iterator it(host::fileSystemPath(folder), ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_directory(ec)) continue;
    bool images = false;
    // Kept apart from `ec`, so that a subfolder that cannot be read is passed over without ending
    // the outer walk.
    std::error_code inner;
    for (fs::directory_iterator file(it->path(), inner), fileEnd; !inner && file != fileEnd && !images;
         file.increment(inner)) {
      uint32 kind = 0;
      // Decided by the type that the file's name gives; the contents are not opened. The first
      // image ends the inner loop.
      images = file->is_regular_file(inner) &&
               host::kindForType(host::typeCodeForName(host::utf8Text(file->path().filename())), kind) &&
               kind == fourCC("imag");
    }
    if (images) found.push_back(host::utf8Text(it->path().filename()) + "/");
  }
  if (found.empty()) return std::nullopt;
  // Directory iteration has no fixed order, so the smallest name is taken to give the same answer
  // on each run.
  return *std::min_element(found.begin(), found.end());
}

}  // namespace pbrhost
