/*
 * Chooses a file for each map role of a material by its name alone, first by keyword endings, then
 * by reading the name as words. Each base name is split into folded words, the leading words the
 * set shares are skipped, and the rest is looked up in one table to give a reading of the file.
 * The keyword rule consults the readings to pass over packed maps, so all names are read before
 * any role is filled. Roles still empty then pick among the readings that fit them, and each
 * remaining file is reported with a reason.
 */
#include "builder/TextureSetNames.h"

#include <algorithm>
#include <map>
#include <set>
#include <string_view>

#include "common/AsciiCase.h"

namespace texturesets {

namespace {

// ---------------------------------------------------------------- the keyword rule

bool endsWithKeyword(std::string_view name, std::string_view keyword) {
  // Without this test the subtraction below would wrap around for a name shorter than the keyword.
  if (keyword.size() > name.size()) return false;
  const std::string_view end = name.substr(name.size() - keyword.size());
  // Only the name is folded, so a keyword holding a capital letter can never match. An empty
  // keyword matches every name.
  for (size_t i = 0; i < keyword.size(); ++i)
    if (pbr::lowerAscii(end[i]) != keyword[i]) return false;
  return true;
}

// ---------------------------------------------------------------- the words of names

enum class Kind {
  // The order of these values carries meaning: isRoleKind takes the range BaseColor to Packed and
  // isChannelKind the range Glossiness to Occlusion. A new kind must be placed inside or outside
  // those ranges deliberately.
  None,
  BaseColor,
  Glossiness,
  Roughness,
  Metalness,
  Occlusion,
  Normal,
  Displacement,
  Packed,
  Preview,
  Other,  // a map the import has no role for
  OpenGL,
  DirectX,
};

// One row of the table below. Lookups compare against folded words, so the text must be lower
// case, and a pair needs exactly one space, because findRoleWords joins neighbouring words that
// way.
struct RoleWord {
  std::string_view words;  // one word, or two joined by a space
  Kind kind;
  std::string_view detail = {};  // packed: its channels; other: what it is
  // A single letter: a role only as the last word of a name that has no
  // other role word ("T_Rock_N").
  bool alone = false;
};

// Every word the second look knows, in one table; within a role, earlier
// rows win a tie between candidates.
constexpr RoleWord kRoleWords[] = {
    {"albedo", Kind::BaseColor},
    {"alb", Kind::BaseColor},
    {"base color", Kind::BaseColor},
    {"basecolor", Kind::BaseColor},
    {"base colour", Kind::BaseColor},
    {"color", Kind::BaseColor},
    {"colour", Kind::BaseColor},
    {"col", Kind::BaseColor},
    {"clr", Kind::BaseColor},
    {"diffuse", Kind::BaseColor},
    {"diff", Kind::BaseColor},
    {"dif", Kind::BaseColor},
    {"bc", Kind::BaseColor},
    {"d", Kind::BaseColor, {}, true},
    {"a", Kind::BaseColor, {}, true},

    {"glossiness", Kind::Glossiness},
    {"gloss", Kind::Glossiness},
    {"glo", Kind::Glossiness},
    {"gls", Kind::Glossiness},
    {"smoothness", Kind::Glossiness},

    {"roughness", Kind::Roughness},
    {"rough", Kind::Roughness},
    {"rou", Kind::Roughness},
    {"rgh", Kind::Roughness},
    {"r", Kind::Roughness, {}, true},

    {"metalness", Kind::Metalness},
    {"metallic", Kind::Metalness},
    {"metal", Kind::Metalness},
    {"metalic", Kind::Metalness},
    {"met", Kind::Metalness},
    {"mtl", Kind::Metalness},
    {"reflection", Kind::Metalness},
    {"refl", Kind::Metalness},
    {"ref", Kind::Metalness},
    {"m", Kind::Metalness, {}, true},

    {"ambient occlusion", Kind::Occlusion},
    {"ambientocclusion", Kind::Occlusion},
    {"mixed ao", Kind::Occlusion},
    {"occlusion", Kind::Occlusion},
    {"ao", Kind::Occlusion},

    {"normal", Kind::Normal},
    {"normals", Kind::Normal},
    {"nor", Kind::Normal},
    {"nrm", Kind::Normal},
    {"nml", Kind::Normal},
    {"nm", Kind::Normal},
    {"ddn", Kind::Normal},
    {"n", Kind::Normal, {}, true},

    {"open gl", Kind::OpenGL},
    {"opengl", Kind::OpenGL},
    {"ogl", Kind::OpenGL},
    {"gl", Kind::OpenGL},
    {"direct x", Kind::DirectX},
    {"directx", Kind::DirectX},
    {"dx", Kind::DirectX},

    {"displacement", Kind::Displacement},
    {"disp", Kind::Displacement},
    {"height", Kind::Displacement},
    {"height map", Kind::Displacement},
    {"heightmap", Kind::Displacement},
    {"bump", Kind::Displacement},

    {"arm", Kind::Packed, "occlusion, roughness, metalness"},
    {"orm", Kind::Packed, "occlusion, roughness, metalness"},
    {"rma", Kind::Packed, "roughness, metalness, occlusion"},
    {"mra", Kind::Packed, "metalness, roughness, occlusion"},
    {"mask map", Kind::Packed, "metalness, occlusion, detail mask, smoothness"},
    {"maskmap", Kind::Packed, "metalness, occlusion, detail mask, smoothness"},
    {"metallicroughness", Kind::Packed, "roughness in green, metalness in blue"},
    {"occlusionroughnessmetallic", Kind::Packed, "occlusion, roughness, metalness"},
    {"metallicsmoothness", Kind::Packed, "metalness, smoothness in alpha"},
    {"specularglossiness", Kind::Packed, "specular colour, glossiness in alpha"},
    {"metalgloss", Kind::Packed, "metalness, glossiness"},

    {"preview", Kind::Preview},
    {"thumbnail", Kind::Preview},
    {"thumb", Kind::Preview},
    {"sphere", Kind::Preview},
    {"render", Kind::Preview},
    {"swatch", Kind::Preview},

    {"emissive", Kind::Other, "emission"},
    {"emission", Kind::Other, "emission"},
    {"emit", Kind::Other, "emission"},
    {"emm", Kind::Other, "emission"},
    {"glow", Kind::Other, "emission"},
    {"opacity", Kind::Other, "opacity"},
    {"alpha", Kind::Other, "opacity"},
    {"transparency", Kind::Other, "opacity"},
    {"cutout", Kind::Other, "opacity"},
    {"specular", Kind::Other, "specular"},
    {"spec", Kind::Other, "specular"},
    {"mask", Kind::Other, "mask"},
    {"id", Kind::Other, "id map"},
    {"curvature", Kind::Other, "curvature"},
    {"cavity", Kind::Other, "cavity"},
    {"flow", Kind::Other, "flow map"},
    {"subsurface", Kind::Other, "subsurface"},
    {"sss", Kind::Other, "subsurface"},
    {"translucency", Kind::Other, "subsurface"},
};
// One past the last row, used as "no row found"; it must not be used to index the table.
constexpr size_t kNoRow = sizeof kRoleWords / sizeof kRoleWords[0];

// Words that say nothing of the role.
constexpr std::string_view kFormatWords[] = {"png", "jpg", "jpeg", "exr", "tif", "tiff", "tga",
                                             "bmp", "hdr", "dds", "webp", "psd", "hq",  "lq"};
// Bare numbers count as a resolution only when listed here, so that a number such as "076" stays
// an ordinary word of the name.
constexpr std::string_view kPixelSizes[] = {"512", "1024", "2048", "4096", "8192"};

// These tests know ASCII only. A byte of a longer UTF-8 character is neither letter, digit nor
// separator, so it stays inside the current word and causes no split.
constexpr bool isLower(char c) { return c >= 'a' && c <= 'z'; }
constexpr bool isUpper(char c) { return c >= 'A' && c <= 'Z'; }
constexpr bool isDigit(char c) { return c >= '0' && c <= '9'; }
constexpr bool isLetter(char c) { return isLower(c) || isUpper(c); }
constexpr bool isSeparator(char c) { return c == '_' || c == '-' || c == '.' || c == ' '; }

// The empty word is refused explicitly, since all_of is true for an empty range.
bool allDigits(std::string_view w) { return !w.empty() && std::all_of(w.begin(), w.end(), isDigit); }

// "1k" to "16k", "512" to "8192".
bool isResolution(std::string_view w) {
  if (std::find(std::begin(kPixelSizes), std::end(kPixelSizes), w) != std::end(kPixelSizes)) return true;
  // Expects a folded word: one or two characters before a "k", with no leading zero. "2k" and
  // "16k" pass this line; "02k" and "100k" do not.
  if (w.size() < 2 || w.size() > 3 || w.back() != 'k' || w.front() == '0') return false;
  const std::string_view number = w.substr(0, w.size() - 1);
  if (!allDigits(number)) return false;
  // Two digits at most remain here, so the value is computed directly: "16k" gives 1 * 10 + 6 = 16
  // and is accepted, "20k" gives 20 and is refused below.
  const int n = number.size() == 1 ? number[0] - '0' : (number[0] - '0') * 10 + (number[1] - '0');
  return n >= 1 && n <= 16;
}

bool isFormatWord(std::string_view w) {
  return std::find(std::begin(kFormatWords), std::end(kFormatWords), w) != std::end(kFormatWords);
}

// Two words with the same token stood together without a separator, as "normal" and "gl" do in
// "NormalGL". Packed-map detection and the version test depend on this.
struct Word {
  std::string text;  // case folded
  size_t token;      // the run between separators it came from
};

// The words of a name, with the resolution, format, quality and version
// words and a trailing number left out; the resolution on its own.
struct NameWords {
  std::vector<Word> words;
  std::string resolution;
};

// Works in two passes: the first cuts the name into folded words, the second drops those that say
// nothing of the role. "Rock_NormalGL_2K" becomes "rock", "normal", "gl" with the resolution "2k";
// "normal" and "gl" share token 1.
NameWords splitName(std::string_view name) {
  std::vector<Word> raw;
  std::string current;
  size_t token = 0;
  bool inToken = false;
  char previous = 0;
  // Does nothing when no word is open, so neighbouring separators or a separator at either end
  // produce no empty words.
  const auto flush = [&] {
    if (current.empty()) return;
    raw.push_back(Word{pbr::lowerCopy(current), token});
    current.clear();
  };
  for (size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    if (isSeparator(c)) {
      flush();
      // Counts a run only once it held a character, so "Rock__N" numbers its runs 0 and 1 just as
      // "Rock_N" does.
      if (inToken) ++token;
      inToken = false;
      // Forgetting the last character keeps the case and digit tests from looking across a
      // separator.
      previous = 0;
      continue;
    }
    // Digits end before a word of two letters or more ("01Albedo"), not
    // before a letter of their own ("2K", "076C").
    const bool wordAfterDigits = isDigit(previous) && isLetter(c) && i + 1 < name.size() && isLetter(name[i + 1]);
    // Capitals in a row are not split, so "ORM" stays one word and can match its row, while
    // "RockNormal2" becomes "Rock", "Normal" and "2".
    if (!current.empty() &&
        ((isLower(previous) && isUpper(c)) || (isLetter(previous) && isDigit(c)) || wordAfterDigits))
      flush();
    current += c;
    inToken = true;
    previous = c;
  }
  // The last word has no separator after it to close it.
  flush();

  NameWords out;
  for (size_t i = 0; i < raw.size(); ++i) {
    const std::string& w = raw[i].text;
    if (isResolution(w)) {
      // The first resolution is kept for the file's key; a later one is still dropped from the
      // words.
      if (out.resolution.empty()) out.resolution = w;
      continue;
    }
    if (isFormatWord(w)) continue;
    // "v2" reads as "v" and "2".
    if (w == "v" && i + 1 < raw.size() && raw[i + 1].token == raw[i].token && allDigits(raw[i + 1].text)) {
      ++i;
      continue;
    }
    out.words.push_back(raw[i]);
  }
  // Runs after the filtering, so in "Rock_Normal_3_2K" the "3" has become the last word and is
  // removed. One number goes at most, and a name that was nothing but a number ends up with no
  // words.
  if (!out.words.empty() && allDigits(out.words.back().text)) out.words.pop_back();
  return out;
}

// The leading words that more than half of the files (two at least) start
// with: the set's stem, which says nothing of any file's role.
std::vector<std::string> sharedStem(const std::vector<NameWords>& names) {
  // Entry 0 stands for no file and is skipped; names without words neither vote nor count towards
  // the total.
  std::vector<size_t> group;
  for (size_t i = 1; i < names.size(); ++i)
    if (!names[i].words.empty()) group.push_back(i);
  // The total stays fixed while the group shrinks, so each further stem word must still be shared
  // by more than half of all voting names, not merely of those that matched so far.
  const size_t total = group.size();
  std::vector<std::string> stem;
  // Ends by itself: once the names in the group run out of words, nothing is counted and the best
  // count is 0.
  for (size_t k = 0;; ++k) {
    std::map<std::string_view, size_t> counts;
    for (const size_t i : group)
      if (names[i].words.size() > k) ++counts[names[i].words[k].text];
    std::string_view best;
    size_t bestCount = 0;
    // The order of the map cannot affect the stem, since two different words cannot both occur in
    // more than half of the names.
    for (const auto& [word, count] : counts)
      if (count > bestCount) best = word, bestCount = count;
    // With five names a word needs three (3 * 2 > 5); with four, two are not enough (2 * 2 <= 4).
    if (bestCount < 2 || bestCount * 2 <= total) break;
    stem.emplace_back(best);
    // Only names that agree on every stem word so far vote on the next one, which makes the stem a
    // true common prefix.
    std::vector<size_t> next;
    for (const size_t i : group)
      if (names[i].words.size() > k && names[i].words[k].text == best) next.push_back(i);
    group = std::move(next);
  }
  return stem;
}

// How many leading words of `name` are the stem's; never all of them.
size_t stemLength(const NameWords& name, const std::vector<std::string>& stem) {
  size_t n = 0;
  while (n < stem.size() && n < name.words.size() && name.words[n].text == stem[n]) ++n;
  // Leaves at least one word to read. With the stem "rock", a file named just "Rock" gives min(1,
  // 0) = 0 and keeps its word. A name without words also gives 0.
  return std::min(n, name.words.empty() ? 0 : name.words.size() - 1);
}

// A hit in the table: the position of its first word, how many words it covers, and the row. The
// row must be a real one, as kind() indexes the table with it.
struct Match {
  size_t at;
  size_t length;
  size_t row;
  Kind kind() const { return kRoleWords[row].kind; }
};

// Returns the first row that fits. Single-letter rows are passed over here; readName tries them
// itself once nothing else has matched.
size_t findRow(std::string_view words, bool packedOnly) {
  for (size_t r = 0; r < kNoRow; ++r) {
    const RoleWord& row = kRoleWords[r];
    if (row.alone || (packedOnly && row.kind != Kind::Packed)) continue;
    if (row.words == words) return r;
  }
  return kNoRow;
}

// The role words among words [from, end): a whole run between separators
// that names a packed map ("metallicRoughness"), else two words, else one.
std::vector<Match> findRoleWords(const std::vector<Word>& words, size_t from) {
  std::vector<Match> matches;
  size_t i = from;
  while (i < words.size()) {
    // At `from` a run counts as started even if the stem ended in the middle of it; the glued text
    // then holds only what is left of the run.
    const bool startsRun = i == from || words[i - 1].token != words[i].token;
    size_t end = i;
    std::string glued;
    while (startsRun && end < words.size() && words[end].token == words[i].token) glued += words[end++].text;
    // Only packed rows are tried on the glued run. Without this step "SpecularGlossiness" would
    // split into "specular" and "glossiness" and be taken for a plain glossiness map. A run of one
    // word is left to the lookups below.
    if (end - i > 1) {
      const size_t row = findRow(glued, true);
      if (row != kNoRow) {
        matches.push_back(Match{i, end - i, row});
        i = end;
        continue;
      }
    }
    // Pairs come before single words, so "Mask_Map" is a packed map and not the plain "mask". The
    // two words may come from different runs: "Base_Color" and "BaseColor" both read as "base
    // color".
    if (i + 1 < words.size()) {
      const size_t row = findRow(words[i].text + " " + words[i + 1].text, false);
      if (row != kNoRow) {
        matches.push_back(Match{i, 2, row});
        i += 2;
        continue;
      }
    }
    const size_t row = findRow(words[i].text, false);
    if (row != kNoRow) matches.push_back(Match{i, 1, row});
    ++i;
  }
  return matches;
}

// Displacement and Packed are included: they serve no pop-up, but they still decide what a name
// is.
bool isRoleKind(Kind k) { return k >= Kind::BaseColor && k <= Kind::Packed; }
// The greyscale channels that readName may combine into a packed map.
bool isChannelKind(Kind k) { return k >= Kind::Glossiness && k <= Kind::Occlusion; }

const char* channelName(Kind k) {
  switch (k) {
    case Kind::Glossiness: return "glossiness";
    case Kind::Roughness: return "roughness";
    case Kind::Metalness: return "metalness";
    case Kind::Occlusion: return "occlusion";
    default: return "";
  }
}

// What a name says of its file.
struct Reading {
  Kind kind = Kind::None;
  size_t row = kNoRow;
  std::string words;   // the role words that matched
  std::string detail;  // packed: the channels; no role: what it is
  Convention convention = Convention::Unknown;
  std::string key;  // the stem and resolution: which files belong together
};

// Reads words from `from` on for the role, but builds the key from all words, stem included.
// "Rock_Normal_GL_2K" gives a normal map in OpenGL style with the key "rock |2k", the same key as
// "Rock_Albedo_2K".
Reading readName(const NameWords& name, size_t from) {
  Reading reading;
  const std::vector<Word>& words = name.words;
  const std::vector<Match> matches = findRoleWords(words, from);
  std::vector<bool> roleWord(words.size(), false);
  const auto markWords = [&](const Match& m) {
    for (size_t i = m.at; i < m.at + m.length; ++i) roleWord[i] = true;
  };

  std::vector<Match> roles;
  // Both pointers lead into `matches`, which must not change while they are in use. The last word
  // for an unsupported map is kept, but the first convention tag.
  const Match* other = nullptr;
  const Match* convention = nullptr;
  for (const Match& m : matches) {
    if (m.kind() == Kind::Preview) {
      reading.kind = Kind::Preview;
      reading.words = kRoleWords[m.row].words;
      // A preview word ends the reading at once, whatever role words stand beside it; the key
      // stays empty.
      return reading;
    }
    if (isRoleKind(m.kind())) roles.push_back(m);
    if (m.kind() == Kind::Other) other = &m;
    if ((m.kind() == Kind::OpenGL || m.kind() == Kind::DirectX) && !convention) convention = &m;
  }

  if (roles.empty()) {
    // A single letter ends the name: "T_Rock_N".
    if (words.size() > from) {
      // Resolution and format words are already gone, so the "N" of "T_Rock_N_2K" is the last word
      // and is found here.
      for (size_t r = 0; r < kNoRow; ++r) {
        if (kRoleWords[r].alone && kRoleWords[r].words == words.back().text) {
          roles.push_back(Match{words.size() - 1, 1, r});
          break;
        }
      }
    }
    if (roles.empty()) {
      // The name has no role, but may still say what the file is, such as "emission"; the caller
      // shows this as the reason's detail.
      if (other) reading.detail = kRoleWords[other->row].detail;
      return reading;
    }
  }

  // The last role word decides: in "Metal_Plate_Normal" it is "normal", and "metal" stays an
  // ordinary word of the key.
  const Match& last = roles.back();
  reading.kind = last.kind();
  reading.row = last.row;
  reading.words = kRoleWords[last.row].words;
  reading.detail = kRoleWords[last.row].detail;
  markWords(last);
  if (isChannelKind(last.kind())) {
    // Channel words side by side name a packed map: glued into one run
    // ("RoughnessMetallic"), or three of them in a row.
    std::vector<Kind> channels{last.kind()};
    bool oneRun = true;
    // Walks back from the last role word as long as channel words touch each other. A repeated
    // kind is not counted twice, and inserting at the front keeps the order of the name.
    for (size_t j = roles.size() - 1; j > 0; --j) {
      const Match& before = roles[j - 1];
      if (!isChannelKind(before.kind()) || before.at + before.length != roles[j].at) break;
      if (words[before.at].token != words[last.at].token) oneRun = false;
      if (std::find(channels.begin(), channels.end(), before.kind()) == channels.end())
        channels.insert(channels.begin(), before.kind());
    }
    // "RoughnessMetallic" is one run with two channels and so is packed, with the detail
    // "roughness, metalness". "Roughness_AO" has two channels in separate runs and stays an
    // occlusion map; "AO_Roughness_Metallic" has three and is packed.
    if (channels.size() >= 3 || (channels.size() == 2 && oneRun)) {
      reading.kind = Kind::Packed;
      reading.detail.clear();
      for (const Kind k : channels) reading.detail += (reading.detail.empty() ? "" : ", ") + std::string(channelName(k));
    }
  }
  // The tag counts only for a normal map, and is then marked as a role word so that it stays out
  // of the key. Otherwise a tagged normal map would not share its key with the set's other maps.
  if (reading.kind == Kind::Normal && convention) {
    reading.convention = convention->kind() == Kind::OpenGL ? Convention::OpenGL : Convention::DirectX;
    reading.words += " " + std::string(kRoleWords[convention->row].words);
    markWords(*convention);
  }

  for (size_t i = 0; i < words.size(); ++i)
    if (!roleWord[i]) reading.key += words[i].text + " ";
  // The bar is written even without a resolution, so the key of a file with a role is never empty
  // and cannot equal the empty key of a file without one.
  reading.key += "|" + name.resolution;
  return reading;
}

// ---------------------------------------------------------------- the choice

constexpr size_t kBase = static_cast<size_t>(Role::BaseColor);
// Glossiness and roughness maps share this index; TextureSetChoice::roughness tells which of the
// two it holds.
constexpr size_t kGloss = static_cast<size_t>(Role::Glossiness);
constexpr size_t kNormal = static_cast<size_t>(Role::Normal);
constexpr size_t kMetal = static_cast<size_t>(Role::Metalness);
constexpr size_t kOcclusion = static_cast<size_t>(Role::Occlusion);
// The roles the choice may fill. Displacement is left out, which is why its entry never holds a
// file.
constexpr size_t kMapRoles[] = {kBase, kGloss, kNormal, kMetal, kOcclusion};

// The pop-up a file of this kind belongs in, or kRoleCount.
size_t popupOf(Kind k) {
  switch (k) {
    case Kind::BaseColor: return kBase;
    case Kind::Glossiness:
    case Kind::Roughness: return kGloss;
    case Kind::Normal: return kNormal;
    case Kind::Metalness: return kMetal;
    case Kind::Occlusion: return kOcclusion;
    default: return kRoleCount;
  }
}

// OpenGL style first (the host's), then untagged, then DirectX style.
int conventionRank(Convention c) {
  if (c == kHostConvention) return 0;
  return c == Convention::Unknown ? 1 : 2;
}

}  // namespace

// The lists are filled in the order of the members of KeywordLists, with occlusion before normal.
// Keywords are compared with raw base names, so unlike the table's pairs they contain underscores.
const KeywordLists& ruleKeywords() {
  static const KeywordLists lists{
      {"albedo", "alb", "base_color", "basecolor", "col", "dif", "diffuse"},
      {"glossiness", "glo", "gls"},
      {"roughness", "rou", "rgh"},
      {"metalness", "metal", "metallic", "met", "ref", "reflection"},
      {"ambient_occlusion", "ao"},
      {"normal", "nor", "nrm"},
  };
  return lists;
}

// Indexes in the result are positions in `files`, so the vectors here keep an unused entry 0 to
// stay in step with the listing.
TextureSetChoice chooseTextureSet(const std::vector<TextureName>& files, const KeywordLists& keywords) {
  TextureSetChoice choice;
  const size_t count = files.size();
  if (count == 0) return choice;
  std::vector<NameWords> names(count);
  for (size_t i = 1; i < count; ++i) names[i] = splitName(files[i].baseName);
  const std::vector<std::string> stem = sharedStem(names);
  std::vector<Reading> readings(count);
  for (size_t i = 1; i < count; ++i) readings[i] = readName(names[i], stemLength(names[i], stem));

  // The keyword rule; a packed map serves no role.
  const auto byKeyword = [&](const std::vector<std::string_view>& list, size_t role) {
    // The keyword loop is the outer one, so the order of keywords outweighs the order of files: a
    // file ending in "albedo" beats an earlier one ending in "col".
    for (const std::string_view keyword : list) {
      for (size_t i = 1; i < count; ++i) {
        if (readings[i].kind == Kind::Packed || !endsWithKeyword(files[i].baseName, keyword)) continue;
        choice.roles[role] = RoleChoice{i, Rule::Keyword, std::string(keyword)};
        return true;
      }
    }
    return false;
  };
  byKeyword(keywords.baseColor, kBase);
  // Roughness keywords are tried only when no glossiness keyword found a file, as both would fill
  // the same pop-up.
  if (!byKeyword(keywords.glossiness, kGloss)) choice.roughness = byKeyword(keywords.roughness, kGloss);
  byKeyword(keywords.normal, kNormal);
  byKeyword(keywords.metalness, kMetal);
  byKeyword(keywords.occlusion, kOcclusion);

  std::vector<bool> chosen(count, false);
  // A role without a file points at entry 0, which this leaves false.
  for (const RoleChoice& r : choice.roles) chosen[r.file] = r.file != 0;

  // The second look's candidates, and which stems and resolutions each role
  // has among its file or its candidates.
  std::vector<size_t> candidates[kRoleCount];
  std::set<std::string> keys[kRoleCount];
  for (size_t i = 1; i < count; ++i) {
    const size_t popup = popupOf(readings[i].kind);
    // A kind without a pop-up is stopped here, before its value could index the arrays.
    if (chosen[i] || popup == kRoleCount) continue;
    candidates[popup].push_back(i);
    // An open role collects the keys of all its candidates; a role settled by keyword gets only
    // the key of its file, in the loop below.
    if (choice.roles[popup].file == 0) keys[popup].insert(readings[i].key);
  }
  for (const size_t role : kMapRoles)
    if (choice.roles[role].file != 0) keys[role].insert(readings[choice.roles[role].file].key);
  // Counts the other roles that have a file or candidate with the same key. The sets do not change
  // any more from here on, so the result does not depend on the order in which roles are settled.
  const auto sharedRoles = [&](size_t file, size_t role) {
    size_t n = 0;
    for (const size_t other : kMapRoles)
      if (other != role && keys[other].count(readings[file].key) != 0) ++n;
    return n;
  };

  for (const size_t role : kMapRoles) {
    if (choice.roles[role].file != 0 || candidates[role].empty()) continue;
    std::vector<size_t> list = candidates[role];
    if (role == kGloss) {
      // Glossiness beats roughness, as in the keyword rule.
      const bool gloss = std::any_of(list.begin(), list.end(),
                                     [&](size_t i) { return readings[i].kind == Kind::Glossiness; });
      // Cannot empty the list: if a glossiness map exists it stays, and if none exists nothing is
      // removed.
      std::erase_if(list, [&](size_t i) { return (readings[i].kind == Kind::Glossiness) != gloss; });
      choice.roughness = !gloss;
    }
    const auto better = [&](size_t a, size_t b) {
      if (role == kNormal) {
        const int ca = conventionRank(readings[a].convention), cb = conventionRank(readings[b].convention);
        if (ca != cb) return ca < cb;
      }
      // With "Rock_Albedo_2K" and "Rock_Rough_2K" in the folder, "Rock_Normal_GL_2K" shares its
      // key with two roles and "Rock_Normal_GL_4K" with none, so the 2K file wins.
      const size_t sa = sharedRoles(a, role), sb = sharedRoles(b, role);
      if (sa != sb) return sa > sb;
      if (readings[a].row != readings[b].row) return readings[a].row < readings[b].row;
      // The position settles every remaining tie, so two different files never compare as equal.
      return a < b;
    };
    const size_t best = *std::min_element(list.begin(), list.end(), better);
    choice.roles[role] = RoleChoice{best, Rule::Words, readings[best].words};
    chosen[best] = true;
  }

  for (size_t i = 1; i < count; ++i) {
    if (chosen[i]) continue;
    const Reading& r = readings[i];
    // The default reason; it stands for files whose kind has no pop-up and no case of its own
    // below.
    LeftOut left{i, Unused::NoRoleWord, r.detail};
    switch (r.kind) {
      case Kind::Preview: left = {i, Unused::Preview, {}}; break;
      case Kind::Packed: left = {i, Unused::Packed, r.detail}; break;
      case Kind::Displacement: left = {i, Unused::Displacement, {}}; break;
      default: {
        const size_t popup = popupOf(r.kind);
        if (popup == kRoleCount || choice.roles[popup].file == 0) break;
        const size_t winner = choice.roles[popup].file;
        const Role role = static_cast<Role>(popup);
        // True for a DirectX map that lost to one of another convention. If the winner is in
        // DirectX style too, the file is an ordinary duplicate.
        if (popup == kNormal && r.convention != kHostConvention && r.convention != Convention::Unknown &&
            readings[winner].convention != r.convention)
          left = {i, Unused::OtherConvention, "DirectX style", role};
        else
          left = {i, Unused::Duplicate, files[winner].fileName, role};
      }
    }
    choice.unused.push_back(std::move(left));
  }
  return choice;
}

// Reads the whole name, with no stem left out and no normal-map word required; the first tag
// decides. "Normal_OpenGL" splits into "normal", "open" and "gl", and the pair "open gl" gives
// OpenGL.
Convention conventionOfName(const std::string& baseName) {
  const NameWords name = splitName(baseName);
  for (const Match& m : findRoleWords(name.words, 0)) {
    if (m.kind() == Kind::OpenGL) return Convention::OpenGL;
    if (m.kind() == Kind::DirectX) return Convention::DirectX;
  }
  return Convention::Unknown;
}

}  // namespace texturesets
