// check-worker: the process check runs for each file. It imports the file
// as import-scene does and prints the file's report entry (CheckReport.h):
// the status, the master shaders, the missing textures and the messages
// the host can tell from the file. The parent adds the outcome of the
// process itself, the time and the memory.
#include <picojson.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <thread>

#include "CheckReport.h"
#include "Commands.h"
#include "Diagnostics.h"
#include "JsonText.h"
#include "core/Utf8Paths.h"
#include "files/HostFiles.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace pbrhost {

namespace {
namespace ck = check;
using picojson::value;

struct WorkerOptions {
  std::string file;
  std::vector<std::string> contentFolders;
  OutputOptions output;
};

WorkerOptions parseWorkerOptions(const Args& args) {
  WorkerOptions options;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--file" && i + 1 < args.size())
      options.file = args[++i];
    else if (args[i] == "--content" && i + 1 < args.size())
      options.contentFolders.push_back(args[++i]);
    else if (!readPreviewOption(args, i, options.output))
      throw UsageError{"check-worker: unknown option " + args[i]};
  }
  if (options.file.empty()) throw UsageError{"check-worker needs --file FILE"};
  return options;
}

// For the tests of check: PBR_HOST_CHECK_FAULT="hang:TEXT", "crash:TEXT"
// or "leak:TEXT" makes the worker of every file whose path holds TEXT sleep
// for good or end abnormally before it imports anything, or keep a
// reference to the scene past teardown.
void simulateFault(host::Session& session, const std::string& file) {
  const char* fault = std::getenv("PBR_HOST_CHECK_FAULT");
  if (!fault) return;
  const std::string text = fault;
  const size_t colon = text.find(':');
  if (colon == std::string::npos || colon + 1 == text.size()) return;
  if (file.find(text.substr(colon + 1)) == std::string::npos) return;
  const std::string kind = text.substr(0, colon);
  if (kind == "hang") {
    for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
  } else if (kind == "leak") {
    static const auto* kept = new TMCCountedPtr<host::HostScene>(&session.scene());
    (void)kept;
  } else if (kind == "crash") {
    std::cout.flush();
#if defined(_WIN32)
    // As an access violation ends a process there.
    TerminateProcess(GetCurrentProcess(), 0xC0000005);
#endif
    std::abort();
  }
}

bool readWhole(const std::string& path, std::string& text) {
  std::ifstream in(host::fileSystemPath(path), std::ios::binary);
  if (!in) return false;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  if (in.bad()) return false;
  text = buffer.str();
  return true;
}

const value* member(const value& v, const char* key) {
  if (!v.is<picojson::object>()) return nullptr;
  const auto& o = v.get<picojson::object>();
  const auto it = o.find(key);
  return it == o.end() ? nullptr : &it->second;
}

std::string keyText(const value& key) { return key.is<std::string>() ? key.get<std::string>() : key.serialize(); }

// The material key of an entry the import reads, or nothing.
std::optional<std::string> materialKey(const value& entry) {
  if (!entry.is<picojson::object>()) return std::nullopt;
  const value* groups = member(entry, "groups");
  const value* url = member(entry, "url");
  const value* id = member(entry, "id");
  if (!groups && !url && !id) return std::nullopt;
  const value* key = nullptr;
  if (groups && groups->is<picojson::array>() && groups->get<picojson::array>().size() == 1)
    key = &groups->get<picojson::array>()[0];
  else if (url && !url->is<picojson::null>())
    key = url;
  else
    key = id;
  if (!key || key->is<picojson::null>()) return std::nullopt;
  return keyText(*key);
}

struct Shape {
  std::string what;
  std::optional<std::string> material;
};

// The first member of a material entry whose shape stops the reading of
// the materials: an "extra" element, a channel or a brick setting that is
// not an object, "channels" that is not an array.
std::optional<std::string> entryShapeProblem(const value& entry) {
  for (const auto& [name, v] : entry.get<picojson::object>()) {
    if (name == "extra" && v.is<picojson::array>()) {
      for (const value& e : v.get<picojson::array>()) {
        if (!e.is<picojson::object>()) return "an element of \"extra\" is not an object";
        const value* settings = member(e, "brick_settings");
        if (settings) {
          if (!settings->is<picojson::object>()) return "\"brick_settings\" is not an object";
          const value* setup = member(*settings, "BrickSetup");
          if (setup && !setup->is<picojson::object>()) return "\"BrickSetup\" is not an object";
          const value* setupValue = setup ? member(*setup, "value") : nullptr;
          if (setupValue && !setupValue->is<picojson::object>())
            return "the \"value\" of \"BrickSetup\" is not an object";
        }
        const value* channels = member(e, "channels");
        if (channels) {
          if (!channels->is<picojson::array>()) return "\"channels\" of \"extra\" is not an array";
          for (const value& c : channels->get<picojson::array>()) {
            if (!c.is<picojson::object>()) return "an element of \"channels\" is not an object";
            const value* channel = member(c, "channel");
            if (channel && !channel->is<picojson::object>()) return "a \"channel\" of \"channels\" is not an object";
          }
        }
      }
    }
    const value* channel = member(v, "channel");
    if (channel && !channel->is<picojson::object>()) return "the \"channel\" of \"" + name + "\" is not an object";
  }
  return std::nullopt;
}

// Where the material data of a scene document has a shape the import
// cannot read (a member that must be an object or an array and is not),
// with the material concerned when it is one.
std::optional<Shape> shapeProblem(const value& document) {
  const value* library = member(document, "material_library");
  if (library && library->is<picojson::array>()) {
    for (const value& entry : library->get<picojson::array>()) {
      const std::optional<std::string> key = materialKey(entry);
      if (!key) continue;
      if (auto what = entryShapeProblem(entry)) return Shape{"\"material_library\": " + *what, key};
    }
  }
  const value* scene = member(document, "scene");
  if (!scene) return std::nullopt;
  if (!scene->is<picojson::object>()) return Shape{"\"scene\" is not an object", std::nullopt};
  const value* materials = member(*scene, "materials");
  if (materials) {
    if (!materials->is<picojson::array>()) return Shape{"\"scene\": \"materials\" is not an array", std::nullopt};
    for (const value& entry : materials->get<picojson::array>()) {
      const std::optional<std::string> key = materialKey(entry);
      if (!key) continue;
      if (auto what = entryShapeProblem(entry)) return Shape{"\"materials\": " + *what, key};
    }
  }
  const value* animations = member(*scene, "animations");
  if (animations) {
    if (!animations->is<picojson::array>()) return Shape{"\"scene\": \"animations\" is not an array", std::nullopt};
    for (const value& a : animations->get<picojson::array>()) {
      if (!a.is<picojson::object>()) return Shape{"an element of \"animations\" is not an object", std::nullopt};
      const value* keys = member(a, "keys");
      if (!member(a, "url") || !keys) continue;
      if (!keys->is<picojson::array>()) return Shape{"the \"keys\" of an animation are not an array", std::nullopt};
      const auto& list = keys->get<picojson::array>();
      if (!list.empty() && !list[0].is<picojson::array>())
        return Shape{"the first key of an animation is not an array", std::nullopt};
    }
  }
  return std::nullopt;
}

// The message of a failed import: why, as far as the host can tell from
// the file, under a code of its own.
ck::Message failureMessage(const std::string& file, MCErr status) {
  const std::string normal = host::normalPath(file);
  std::string text;
  if (host::isFolder(normal) || !host::isFile(normal) || !readWhole(normal, text))
    return ck::makeMessage("UNREADABLE", sceneFailureReason(file, status));
  // The module reads up to the first NUL byte. The file is read once more
  // (as import-scene does to say why); its values are kept only when they
  // can be an object whose shape is to be looked at.
  const char* first = text.data();
  const char* last = first + std::min(text.find('\0'), text.size());
  const char* start = first;
  while (start < last && std::strchr(" \t\r\n", *start)) ++start;
  const bool object = start < last && *start == '{';
  value document;
  const JsonProblem problem = readJsonText(first, last, object ? &document : nullptr);
  if (problem.kind != JsonProblem::Kind::None) {
    ck::Message m = ck::makeMessage(
        "NOT_JSON", file + ": not JSON: " + problem.what() + " at " + lineAndColumn(text, problem.offset));
    const TextPosition at = textPosition(text, problem.offset);
    m.line = at.line;
    m.column = at.column;
    return m;
  }
  if (!object) return ck::makeMessage("NOT_AN_OBJECT", file + ": the top level is not a JSON object");
  if (const std::optional<Shape> shape = shapeProblem(document)) {
    ck::Message m = ck::makeMessage("BAD_SHAPE", file + ": " + shape->what + "; no material is imported");
    m.material = shape->material;
    return m;
  }
  return ck::makeMessage("IMPORT_FAILED", file + ": the module reported a failure (status " + statusText(status) + ")");
}

// A master shader is named after its material: the id and " PBR".
std::optional<std::string> materialOf(const std::optional<std::string>& masterName) {
  const std::string suffix = " PBR";
  if (!masterName || masterName->size() < suffix.size() ||
      masterName->compare(masterName->size() - suffix.size(), suffix.size(), suffix) != 0)
    return masterName;
  return masterName->substr(0, masterName->size() - suffix.size());
}

// One MISSING_TEXTURE per path, with the material whose build looked for
// it when only one did; the paths past the first `lookedFor` exist but
// could not be decoded (UNDECODABLE_TEXTURE).
void addTextureMessages(host::Session& session, size_t lookedFor, ck::FileReport& report) {
  host::MissingTextures& missing = *session.files().missingTextures;
  std::map<std::string, std::vector<std::optional<std::string>>> lookedUpBy;
  size_t from = 0;
  for (const auto& master : session.scene().masterShaders) {
    for (const std::string& path : missing.pathsLookedUp(from, master->lookupsBefore))
      lookedUpBy[path].push_back(materialOf(master->name));
    from = master->lookupsBefore;
  }
  for (const std::string& path : missing.paths()) {
    const bool undecodable = report.missingTextures.size() >= lookedFor;
    report.missingTextures.push_back(path);
    ck::Message m = undecodable ? ck::makeMessage("UNDECODABLE_TEXTURE", path + ": the image cannot be decoded")
                                : ck::makeMessage("MISSING_TEXTURE", path + ": texture file not found");
    const auto it = lookedUpBy.find(path);
    if (it != lookedUpBy.end() && it->second.size() == 1) m.material = it->second[0];
    report.messages.push_back(std::move(m));
  }
}

// For the library's preview page: the file's page, and each master
// shader's name and image.
host::Json previewJson(host::Session& session, const PreviewResult& preview) {
  host::Json out = *preview.preview;
  host::Json names = host::Json::array();
  for (const auto& master : session.scene().masterShaders)
    names.push(master->name ? host::Json::string(*master->name) : host::Json::null());
  out.set("names", std::move(names));
  return out;
}

}  // namespace

int runCheckWorker(host::Session& session, const Args& args) {
  const WorkerOptions options = parseWorkerOptions(args);
  simulateFault(session, options.file);
  preparePreview(options.output);
  offerContentFolders(session, options.contentFolders);
  session.files().missingTextures->exclude(options.file);
  const MCErr status = runSceneCommand(session, options.file);

  ck::FileReport report;
  report.path = options.file;
  report.outcome = status == mcerr::kNoErr ? "ok" : "failed";
  report.status = statusText(status);
  report.masterShaders = static_cast<long long>(session.scene().masterShaders.size());
  if (status != mcerr::kNoErr) {
    report.messages.push_back(failureMessage(options.file, status));
    report.reason = report.messages.back().message;
  } else if (report.masterShaders == 0) {
    report.messages.push_back(ck::makeMessage("NO_MATERIALS", options.file + ": holds no material to import"));
  }
  const PreviewResult preview = writePreview(session, options.output, "Previews of " + options.file);
  const size_t lookedFor = session.files().missingTextures->paths().size() - preview.undecodable;
  addTextureMessages(session, lookedFor, report);
  if (!report.reason && !report.missingTextures.empty())
    report.reason = std::to_string(report.missingTextures.size()) +
                    (report.missingTextures.size() == 1 ? " texture file was" : " texture files were") + " not found";
  host::Json answer = ck::fileJson(report);
  if (preview.preview) answer.set("preview", previewJson(session, preview));
  std::cout << answer.compact() << "\n";
  return kOk;
}

}  // namespace pbrhost
