#include "diagnosis/Diagnostics.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>

#include "cli/ExitCodes.h"
#include "core/FaultPlan.h"
#include "core/HostJson.h"
#include "core/Utf8Paths.h"
#include "files/HostFiles.h"
#include "input/JsonText.h"

namespace pbrhost {

namespace {

using Finding = SceneFinding;
using Kind = SceneFinding::Kind;

const picojson::value* member(const picojson::value& v, const char* name) {
  if (!v.is<picojson::object>()) return nullptr;
  const picojson::object& o = v.get<picojson::object>();
  const auto it = o.find(name);
  return it == o.end() ? nullptr : &it->second;
}

std::string inQuotes(const std::string& name) { return "\"" + name + "\""; }

// The shape checks of the module's walk over the materials: the first
// member of a kind it cannot walk, in the order it walks them.
class ShapeCheck {
 public:
  std::optional<Finding> found;
  size_t materials = 0;
  bool anyList = false;  // a "material_library" or "scene"/"materials" array

  void document(const picojson::value& root) {
    if (const picojson::value* library = member(root, "material_library"); library && library->is<picojson::array>()) {
      anyList = true;
      for (const picojson::value& entry : library->get<picojson::array>())
        if (!found) material(entry);
    }
    const picojson::value* scene = member(root, "scene");
    if (found || !scene || scene->is<picojson::null>()) return;
    if (!scene->is<picojson::object>()) return bad("\"scene\" is not an object");
    if (const picojson::value* list = member(*scene, "materials")) {
      if (!list->is<picojson::array>()) return bad("the scene's \"materials\" is not an array");
      anyList = true;
      for (const picojson::value& entry : list->get<picojson::array>())
        if (!found) material(entry);
    }
    if (const picojson::value* list = member(*scene, "animations"); list && !found) {
      if (!list->is<picojson::array>()) return bad("the scene's \"animations\" is not an array");
      const picojson::array& animations = list->get<picojson::array>();
      for (size_t i = 0; i < animations.size() && !found; ++i) animation(animations[i], i);
    }
  }

 private:
  void bad(const std::string& what, std::optional<std::string> materialId = std::nullopt) {
    found = Finding{Kind::BadShape, what, std::move(materialId), std::nullopt, std::nullopt};
  }

  void material(const picojson::value& entry) {
    if (!entry.is<picojson::object>()) return;
    const picojson::value* groups = member(entry, "groups");
    const picojson::value* url = member(entry, "url");
    const picojson::value* id = member(entry, "id");
    if (!groups && !url && !id) return;
    std::string key;
    if (groups && groups->is<picojson::array>() && groups->get<picojson::array>().size() == 1)
      key = groups->get<picojson::array>().front().to_str();
    else if (url && url->to_str() != "null")
      key = url->to_str();
    else
      key = id ? id->to_str() : "null";
    if (key == "null") return;
    ++materials;
    const std::string who = "material " + inQuotes(key) + ": ";
    for (const auto& [name, value] : entry.get<picojson::object>()) {
      if (name == "extra" && value.is<picojson::array>()) {
        const picojson::array& extras = value.get<picojson::array>();
        for (size_t i = 0; i < extras.size() && !found; ++i) extra(extras[i], "\"extra\"[" + std::to_string(i) + "]", key);
      }
      if (found) return;
      if (const picojson::value* channel = member(value, "channel"); channel && !channel->is<picojson::object>())
        return bad(who + inQuotes(name) + ".\"channel\" is not an object", key);
    }
  }

  void extra(const picojson::value& element, const std::string& at, const std::string& key) {
    const std::string who = "material " + inQuotes(key) + ": " + at;
    if (!element.is<picojson::object>()) return bad(who + " is not an object", key);
    if (const picojson::value* settings = member(element, "brick_settings")) {
      if (!settings->is<picojson::object>()) return bad(who + ".\"brick_settings\" is not an object", key);
      if (const picojson::value* setup = member(*settings, "BrickSetup")) {
        if (!setup->is<picojson::object>()) return bad(who + ".\"brick_settings\".\"BrickSetup\" is not an object", key);
        if (const picojson::value* value = member(*setup, "value"); value && !value->is<picojson::object>())
          return bad(who + ".\"brick_settings\".\"BrickSetup\".\"value\" is not an object", key);
      }
    }
    if (const picojson::value* channels = member(element, "channels")) {
      if (!channels->is<picojson::array>()) return bad(who + ".\"channels\" is not an array", key);
      const picojson::array& list = channels->get<picojson::array>();
      for (size_t i = 0; i < list.size(); ++i) {
        const std::string item = who + ".\"channels\"[" + std::to_string(i) + "]";
        if (!list[i].is<picojson::object>()) return bad(item + " is not an object", key);
        if (const picojson::value* channel = member(list[i], "channel"); channel && !channel->is<picojson::object>())
          return bad(item + ".\"channel\" is not an object", key);
      }
    }
  }

  void animation(const picojson::value& entry, size_t index) {
    const std::string who = "animation " + std::to_string(index);
    if (!entry.is<picojson::object>()) return bad(who + " is not an object");
    const picojson::value* keys = member(entry, "keys");
    if (!member(entry, "url") || !keys) return;
    if (!keys->is<picojson::array>()) return bad(who + ": \"keys\" is not an array");
    const picojson::array& list = keys->get<picojson::array>();
    if (!list.empty() && !list.front().is<picojson::array>()) return bad(who + ": \"keys\"[0] is not an array");
  }
};

// The first thing wrong with the text as a scene document, or the
// materials it holds.
Finding examineText(const std::string& text, size_t& materials, bool& anyList) {
  // The module reads up to the first NUL byte, under the limits of input/JsonText.h.
  const char* first = text.data();
  const char* last = first + std::min(text.find('\0'), text.size());
  picojson::value root;
  const JsonProblem problem = readJsonText(first, last, &root);
  if (problem.kind != JsonProblem::Kind::None) {
    const TextPosition at = textPosition(text, problem.offset);
    return Finding{Kind::NotJson, "not JSON: " + problem.what() + " at " + lineAndColumn(text, problem.offset),
                   std::nullopt, at.line, at.column};
  }
  if (!root.is<picojson::object>()) return Finding{Kind::NotAnObject, "the top level is not a JSON object", {}, {}, {}};
  ShapeCheck check;
  check.document(root);
  materials = check.materials;
  anyList = check.anyList;
  return check.found ? *check.found : Finding{};
}

}  // namespace

std::string sceneTextProblem(const std::string& text) {
  size_t materials = 0;
  bool anyList = false;
  const Finding finding = examineText(text, materials, anyList);
  return finding.kind == Kind::NotJson || finding.kind == Kind::NotAnObject ? finding.what : "";
}

SceneFinding diagnoseSceneFile(const std::string& file, MCErr status, size_t masterShaders) {
  if (status == mcerr::kNoErr && masterShaders > 0) return {};
  std::string text;
  const std::string unreadable = readTextFile(file, text);
  if (!unreadable.empty()) return Finding{Kind::Unreadable, unreadable, {}, {}, {}};
  size_t materials = 0;
  bool anyList = false;
  Finding finding = examineText(text, materials, anyList);
  if (finding.kind != Kind::None) return finding;
  if (status != mcerr::kNoErr)
    return Finding{Kind::ImportFailed, "the module reported a failure (status " + statusText(status) + ")", {}, {}, {}};
  if (materials == 0)
    return Finding{Kind::NoMaterials,
                   anyList ? "holds no materials: no entry of \"scene\"/\"materials\" or \"material_library\" has an "
                             "\"id\", \"url\" or \"groups\""
                           : "holds no materials: no \"scene\"/\"materials\" or \"material_library\" array",
                   {}, {}, {}};
  return {};
}

std::string reasonLine(const std::string& command, const std::string& file, const SceneFinding& finding) {
  return finding.kind == Kind::None ? "" : command + ": " + file + ": " + finding.what;
}

std::string dropProblem(const std::string& file) {
  std::string problem = pathProblem(file, PathWanted::File);
  if (problem.empty()) {
    const std::string normal = host::normalPath(file);
    const std::string name = normal.substr(normal.find_last_of('/') + 1);
    const size_t dot = name.find_last_of('.');
    if (dot == std::string::npos || dot == 0 || host::lowerAscii(name.substr(dot + 1)) != "qmx")
      problem = "not a \".qmx\" file";
  }
  return problem.empty() ? "" : file + ": " + problem + "; the drop imports nothing";
}

}  // namespace pbrhost
