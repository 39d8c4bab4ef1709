/*
 * Works out in words why a scene file yields nothing, by parsing the file again on the host's side
 * instead of asking the module. The checks on a document's content share one path: the text is
 * parsed, its root must be an object, and a walk over materials and animations stops at the first
 * member of a wrong kind. That one finding, or the material count and channel ids gathered on the
 * way, is what the public functions build their answers from. Nothing is printed here; callers get
 * a finding or a text, and an empty one means there is nothing to report.
 */
#include "diagnosis/Diagnostics.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "cli/CommandLine.h"
#include "cli/ExitCodes.h"
#include "core/FaultPlan.h"
#include "core/HostJson.h"
#include "core/Utf8Paths.h"
#include "files/HostFiles.h"
#include "input/JsonText.h"
#include "SceneFileRules.h"

namespace pbrhost {

// compare() takes only the characters that are there, so a text shorter than three bytes, even an
// empty one, gives false without a length check.
bool startsWithByteOrderMark(const std::string& text) { return text.compare(0, 3, "\xEF\xBB\xBF") == 0; }

// Reads three bytes at most. A file that cannot be opened or is shorter than that fails the read
// and counts as having no mark.
bool fileStartsWithByteOrderMark(const std::string& file) {
  std::ifstream in(host::fileSystemPath(file), std::ios::binary);
  char start[3] = {};
  return in.read(start, 3) && startsWithByteOrderMark(std::string(start, 3));
}

namespace {

using Finding = SceneFinding;
using Kind = SceneFinding::Kind;

namespace rules = scenerules;
using rules::memberOf;

std::string inQuotes(const std::string& name) { return "\"" + name + "\""; }

// The shape checks of the module's walk over the materials: the first
// member of a kind it cannot walk, in the order it walks them.
class ShapeCheck {
 public:
  // Once set, this ends the walk: the loops test it before going on, so the first finding is the
  // one reported.
  std::optional<Finding> found;
  // Counts the entries with a usable key, up to the point where the walk stopped; it is the full
  // number only when nothing was found.
  size_t materials = 0;
  bool anyList = false;  // a "material_library" or "scene"/"materials" array
  // The material key and the id of every channel object walked, as written.
  std::vector<std::pair<std::string, std::string>> channelIds;

  void document(const picojson::value& root) {
    if (const picojson::value* library = memberOf(root, rules::kLibrary)) {
      // The module passes over a library that is not a list; the host
      // calls it what it is, as it does a "materials" that is not one.
      if (!library->is<picojson::array>()) return bad(inQuotes(rules::kLibrary) + " is not an array");
      anyList = true;
      for (const picojson::value& entry : library->get<picojson::array>())
        if (!found) material(entry);
    }
    // The library is walked before the scene, so with faults in both the library's is reported. A
    // missing or null scene is no fault, and ends the walk with what the library gave.
    const picojson::value* scene = memberOf(root, rules::kScene);
    if (found || !scene || scene->is<picojson::null>()) return;
    if (!scene->is<picojson::object>()) return bad(inQuotes(rules::kScene) + " is not an object");
    if (const picojson::value* list = memberOf(*scene, rules::kSceneMaterials)) {
      if (!list->is<picojson::array>())
        return bad("the scene's " + inQuotes(rules::kSceneMaterials) + " is not an array");
      anyList = true;
      for (const picojson::value& entry : list->get<picojson::array>())
        if (!found) material(entry);
    }
    if (const picojson::value* list = memberOf(*scene, rules::kAnimations); list && !found) {
      if (!list->is<picojson::array>()) return bad("the scene's " + inQuotes(rules::kAnimations) + " is not an array");
      const picojson::array& animations = list->get<picojson::array>();
      // Animations are named by their index from 0, as they are not looked up by an id.
      for (size_t i = 0; i < animations.size() && !found; ++i) animation(animations[i], i);
    }
  }

 private:
  // Returns void so that a check can report and leave in one statement, "return bad(...)". It
  // overwrites what was found before, so a caller must not go on checking after it.
  void bad(const std::string& what, std::optional<std::string> materialId = std::nullopt) {
    found = Finding{Kind::BadShape, what, std::move(materialId), std::nullopt, std::nullopt};
  }

  void channel(const std::string& key, const picojson::value& object) {
    // to_str() also takes an id that is not a string: the number 12 is kept as "12". A channel
    // object without an id is left out of the list.
    if (const picojson::value* id = memberOf(object, rules::kChannelId)) channelIds.emplace_back(key, id->to_str());
  }

  void material(const picojson::value& entry) {
    if (!entry.is<picojson::object>() || !rules::isMaterialEntry(entry.get<picojson::object>())) return;
    const std::string key = rules::materialKey(entry.get<picojson::object>()).to_str();
    // picojson writes a null value as "null", so an entry whose key is null is passed over here,
    // neither counted nor checked. A key that is the string "null" is treated the same.
    if (key == "null") return;
    ++materials;
    const std::string who = "material " + inQuotes(key) + ": ";
    // picojson keeps an object's members in a std::map, so they come in the order of their names,
    // not of the file. With two bad members in one material, the one whose name sorts first is
    // reported.
    for (const auto& [name, value] : entry.get<picojson::object>()) {
      if (name == rules::kExtra && value.is<picojson::array>()) {
        const picojson::array& extras = value.get<picojson::array>();
        for (size_t i = 0; i < extras.size() && !found; ++i)
          extra(extras[i], inQuotes(rules::kExtra) + "[" + std::to_string(i) + "]", key);
      }
      // extra() can only report through the shared finding, so it is tested here before the same
      // member is looked at for a channel.
      if (found) return;
      if (const picojson::value* c = memberOf(value, rules::kChannel)) {
        if (!c->is<picojson::object>())
          return bad(who + inQuotes(name) + "." + inQuotes(rules::kChannel) + " is not an object", key);
        channel(key, *c);
      }
    }
  }

  // The message grows with the depth: each level adds its quoted member name or its index to the
  // path, so the text leads to the exact element. Missing members are accepted at each level; only
  // one that is present with the wrong kind is reported.
  void extra(const picojson::value& element, const std::string& at, const std::string& key) {
    const std::string who = "material " + inQuotes(key) + ": " + at;
    if (!element.is<picojson::object>()) return bad(who + " is not an object", key);
    if (const picojson::value* settings = memberOf(element, rules::kBrickSettings)) {
      const std::string path = who + "." + inQuotes(rules::kBrickSettings);
      if (!settings->is<picojson::object>()) return bad(path + " is not an object", key);
      if (const picojson::value* setup = memberOf(*settings, rules::kBrickSetup)) {
        const std::string setupPath = path + "." + inQuotes(rules::kBrickSetup);
        if (!setup->is<picojson::object>()) return bad(setupPath + " is not an object", key);
        const picojson::value* value = memberOf(*setup, rules::kBrickSetupValue);
        if (value && !value->is<picojson::object>())
          return bad(setupPath + "." + inQuotes(rules::kBrickSetupValue) + " is not an object", key);
      }
    }
    if (const picojson::value* channels = memberOf(element, rules::kChannels)) {
      if (!channels->is<picojson::array>())
        return bad(who + "." + inQuotes(rules::kChannels) + " is not an array", key);
      const picojson::array& list = channels->get<picojson::array>();
      for (size_t i = 0; i < list.size(); ++i) {
        const std::string item = who + "." + inQuotes(rules::kChannels) + "[" + std::to_string(i) + "]";
        if (!list[i].is<picojson::object>()) return bad(item + " is not an object", key);
        if (const picojson::value* c = memberOf(list[i], rules::kChannel)) {
          if (!c->is<picojson::object>()) return bad(item + "." + inQuotes(rules::kChannel) + " is not an object", key);
          channel(key, *c);
        }
      }
    }
  }

  void animation(const picojson::value& entry, size_t index) {
    const std::string who = "animation " + std::to_string(index);
    if (!entry.is<picojson::object>()) return bad(who + " is not an object");
    const picojson::value* keys = memberOf(entry, rules::kKeys);
    // An animation lacking either member is passed over, whatever kind the other one has.
    if (!memberOf(entry, rules::kUrl) || !keys) return;
    if (!keys->is<picojson::array>()) return bad(who + ": " + inQuotes(rules::kKeys) + " is not an array");
    const picojson::array& list = keys->get<picojson::array>();
    // Only the first key is looked at: [[0, 1], 5] passes, [5] is reported, and an empty list is
    // fine.
    if (!list.empty() && !list.front().is<picojson::array>())
      return bad(who + ": " + inQuotes(rules::kKeys) + "[0] is not an array");
  }
};

// The first thing wrong with the text as a scene document, or the
// materials it holds.
Finding examineText(const std::string& text, size_t& materials, bool& anyList,
                    std::vector<std::pair<std::string, std::string>>* channelIds = nullptr) {
  // The module reads up to the first NUL byte, under the limits of input/JsonText.h.
  // A byte-order mark is skipped, as the module skips it; lines and
  // columns count from the first character behind it.
  const size_t mark = startsWithByteOrderMark(text) ? 3 : 0;
  const char* first = text.data() + mark;
  // find() gives npos when there is no NUL, and min() then turns that into the text's size. With a
  // NUL at index 6 of ten bytes, the parser sees the first six.
  const char* last = text.data() + std::min(text.find('\0'), text.size());
  picojson::value root;
  const JsonProblem problem = readJsonText(first, std::max(first, last), &root);
  if (problem.kind != JsonProblem::Kind::None) {
    // The problem's offset counts from behind the mark, so the text used for line and column must
    // start there too. The copy is made only when there is a mark and the parse has failed.
    const std::string body = mark ? text.substr(mark) : std::string();
    const std::string& shown = mark ? body : text;
    const TextPosition at = textPosition(shown, problem.offset);
    return Finding{Kind::NotJson, "not JSON: " + problem.what() + " at " + lineAndColumn(shown, problem.offset),
                   std::nullopt, at.line, at.column};
  }
  if (!root.is<picojson::object>()) return Finding{Kind::NotAnObject, "the top level is not a JSON object", {}, {}, {}};
  ShapeCheck check;
  check.document(root);
  materials = check.materials;
  anyList = check.anyList;
  if (channelIds) *channelIds = std::move(check.channelIds);
  return check.found ? *check.found : Finding{};
}

}  // namespace

std::string sceneTextProblem(const std::string& text) {
  size_t materials = 0;
  bool anyList = false;
  const Finding finding = examineText(text, materials, anyList);
  // Findings about the shape of materials or animations give an empty text here; only a text that
  // is not JSON or not an object at the top is a problem.
  return finding.kind == Kind::NotJson || finding.kind == Kind::NotAnObject ? finding.what : "";
}

SceneFinding diagnoseSceneFile(const std::string& file, MCErr status, size_t masterShaders) {
  // An import that succeeded and made shaders is answered without reading the file again.
  if (status == mcerr::kNoErr && masterShaders > 0) return {};
  std::string text;
  const std::string unreadable = readTextFile(file, text);
  if (!unreadable.empty()) return Finding{Kind::Unreadable, unreadable, {}, {}, {}};
  size_t materials = 0;
  bool anyList = false;
  Finding finding = examineText(text, materials, anyList);
  // What is wrong in the file comes before the module's status, because it names a cause; the bare
  // status is given only when the text shows none.
  if (finding.kind != Kind::None) return finding;
  if (status != mcerr::kNoErr)
    return Finding{Kind::ImportFailed, "the module reported a failure (status " + statusText(status) + ")", {}, {}, {}};
  if (materials == 0)
    return Finding{Kind::NoMaterials,
                   anyList ? "holds no materials: no entry of \"scene\"/\"materials\" or \"material_library\" has an "
                             "\"id\", \"url\" or \"groups\""
                           : "holds no materials: no \"scene\"/\"materials\" or \"material_library\" array",
                   {}, {}, {}};
  // Reached when the module reported success and made no shader although the file holds materials;
  // no reason is claimed for that.
  return {};
}

std::vector<UnknownChannel> unknownChannels(const std::string& file) {
  std::string text;
  if (!readTextFile(file, text).empty()) return {};
  size_t materials = 0;
  bool anyList = false;
  std::vector<std::pair<std::string, std::string>> ids;
  // A file with any finding gives no hints at all, as its walk stopped early and the ids gathered
  // are incomplete.
  if (examineText(text, materials, anyList, &ids).kind != Kind::None) return {};
  std::vector<UnknownChannel> found;
  for (const auto& [material, id] : ids) {
    const std::string key = rules::channelKey(id);
    if (key.empty() || rules::isReadChannel(key)) continue;
    std::string nearest;
    // Starting at 3 with a strict comparison admits only names one or two edits away. On a tie the
    // name listed first in kReadChannels stays, and with none near enough the channel is not
    // reported.
    size_t best = 3;
    for (const char* read : rules::kReadChannels)
      if (const size_t d = editDistance(key, read); d < best) {
        best = d;
        nearest = read;
      }
    // The same id is reported once for each material, however many of its channels use it. The
    // bindings are captured under new names because C++17 does not let a lambda capture a
    // structured binding directly.
    const bool seen = std::any_of(found.begin(), found.end(), [&, &m = material, &i = id](const UnknownChannel& u) {
      return u.material == m && u.id == i;
    });
    if (!nearest.empty() && !seen) found.push_back({material, id, nearest});
  }
  return found;
}

std::string reasonLine(const std::string& command, const std::string& file, const SceneFinding& finding) {
  return finding.kind == Kind::None ? "" : command + ": " + file + ": " + finding.what;
}

std::string dropProblem(const std::string& file) {
  std::string problem = pathProblem(file, PathWanted::File);
  if (problem.empty()) {
    const std::string normal = host::normalPath(file);
    // Without a slash find_last_of() gives npos, and adding 1 wraps to 0, so the whole path is
    // taken as the name.
    const std::string name = normal.substr(normal.find_last_of('/') + 1);
    const size_t dot = name.find_last_of('.');
    // The ending counts from the last dot and in any case: "a.QMX" passes, "a.qmx.bak" does not. A
    // name that is only ".qmx" has its dot at 0 and counts as having no ending.
    if (dot == std::string::npos || dot == 0 || host::lowerAscii(name.substr(dot + 1)) != "qmx")
      problem = "not a \".qmx\" file";
  }
  return problem.empty() ? "" : file + ": " + problem + "; the drop imports nothing";
}

}  // namespace pbrhost
