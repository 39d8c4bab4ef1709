// check-worker: the process check runs for each file. It imports the file
// as import-scene does and prints the file's report entry (report/CheckReport.h):
// the status, the master shaders, the missing textures and the messages
// the host can tell from the file. The parent adds the outcome of the
// process itself, the time and the memory.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <map>
#include <thread>

#include "check/CheckCommand.h"
#include "check/WorkerPool.h"
#include "commands/Commands.h"
#include "diagnosis/Diagnostics.h"
#include "preview/ContactSheet.h"
#include "output/ImportOutput.h"
#include "report/CheckReport.h"
#include "scene/HostNode.h"
#include "scene/NodeRecord.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace pbrhost {

namespace {
namespace ck = check;

struct WorkerOptions {
  std::string file;
  std::vector<std::string> contentFolders;
  OutputOptions output;
};

WorkerOptions parseWorkerOptions(const Args& args) {
  const ParsedArgs parsed = parseArguments(commandSpec(CommandId::CheckWorker), args);
  WorkerOptions options;
  for (const auto& [name, value] : parsed.options) {
    if (name == "--file")
      options.file = value;
    else if (name == "--content")
      options.contentFolders.push_back(value);
    else
      takePreviewOption(name, value, options.output);
  }
  if (options.file.empty()) throw UsageError{"--file FILE is missing"};
  if (!parsed.operands.empty()) throw UsageError{parsed.operands[0] + ": check-worker takes no operand"};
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

// The code of each finding the host can tell from a file.
const char* codeOf(SceneFinding::Kind kind) {
  using K = SceneFinding::Kind;
  switch (kind) {
    case K::Unreadable: return "UNREADABLE";
    case K::NotJson: return "NOT_JSON";
    case K::NotAnObject: return "NOT_AN_OBJECT";
    case K::BadShape: return "BAD_SHAPE";
    case K::NoMaterials: return "NO_MATERIALS";
    case K::ImportFailed: return "IMPORT_FAILED";
    case K::None: break;
  }
  return nullptr;
}

// A master shader is named after its material: the id and " PBR".
std::optional<std::string> materialOf(const std::optional<std::string>& masterName) {
  const std::string suffix = " PBR";
  if (!masterName || masterName->size() < suffix.size() ||
      masterName->compare(masterName->size() - suffix.size(), suffix.size(), suffix) != 0)
    return masterName;
  return masterName->substr(0, masterName->size() - suffix.size());
}

// Whether the tree of `node` holds a texture on `path`.
bool usesTexture(const host::NodeRecord& node, const std::string& path) {
  if (node.form == host::NodeRecord::Form::Texture && node.path == path) return true;
  return std::any_of(node.children.begin(), node.children.end(),
                     [&](const host::NodeRecord& child) { return usesTexture(child, path); });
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
    if (undecodable) {
      // The image was found, so no lookup names it: the trees that hold it do.
      std::vector<std::optional<std::string>> users;
      for (const auto& master : session.scene().masterShaders)
        if (usesTexture(host::recordNode(master->root.get()), path)) users.push_back(materialOf(master->name));
      if (users.size() == 1) m.material = users[0];
    }
    report.messages.push_back(std::move(m));
  }
}

// For the library's preview page: the file's page, and each master
// shader's name and image, what a search finds it by ("search": its
// texture file names and node kinds) and whether it misses a texture
// ("marked": the indices of those that do).
host::Json previewJson(host::Session& session, const PreviewResult& preview) {
  host::Json out = *preview.preview;
  host::Json names = host::Json::array();
  host::Json search = host::Json::array();
  for (const auto& master : session.scene().masterShaders) {
    names.push(master->name ? host::Json::string(*master->name) : host::Json::null());
    std::string words;
    for (const std::string& word : host::preview::cardSearchWords(host::recordNode(master->root.get())))
      words += (words.empty() ? "" : " ") + word;
    search.push(host::Json::string(words));
  }
  host::Json marked = host::Json::array();
  for (const size_t index : preview.marked) marked.push(host::Json::number(static_cast<double>(index)));
  out.set("names", std::move(names));
  out.set("search", std::move(search));
  out.set("marked", std::move(marked));
  return out;
}

}  // namespace

int runCheckWorker(host::Session& session, const Args& args) {
  ck::endWithParent();
  WorkerOptions options = parseWorkerOptions(args);
  // What a material lost is in its export's files; the library's report
  // stays as it is.
  options.output.reportLosses = false;
  simulateFault(session, options.file);
  preparePreview(options.output, "check-worker");
  offerContentFolders(session, options.contentFolders);
  session.files().missingTextures->exclude(options.file);
  const MCErr status = runSceneCommand(session, options.file);

  ck::FileReport report;
  report.path = options.file;
  report.outcome = status == mcerr::kNoErr ? "ok" : "failed";
  report.status = statusText(status);
  report.masterShaders = static_cast<long long>(session.scene().masterShaders.size());
  // What import-scene would say of the file, under its code.
  const SceneFinding finding =
      diagnoseSceneFile(options.file, status, static_cast<size_t>(report.masterShaders));
  if (const char* code = codeOf(finding.kind)) {
    ck::Message m = ck::makeMessage(code, options.file + ": " + finding.what);
    m.material = finding.material;
    if (finding.line) m.line = *finding.line;
    if (finding.column) m.column = *finding.column;
    report.messages.push_back(std::move(m));
    if (status != mcerr::kNoErr) report.reason = reasonLine("import-scene", options.file, finding);
  }
  if (fileStartsWithByteOrderMark(options.file))
    report.messages.push_back(ck::makeMessage(
        "BYTE_ORDER_MARK", options.file + ": starts with a UTF-8 byte-order mark, which is skipped"));
  if (status == mcerr::kNoErr)
    for (const UnknownChannel& c : unknownChannels(options.file)) {
      ck::Message m = ck::makeMessage("UNKNOWN_CHANNEL", "channel \"" + c.id + "\" is not read by the module; did you mean \"" +
                                                             c.nearest + "\"?");
      m.material = c.material;
      report.messages.push_back(std::move(m));
    }
  const PreviewResult preview = writePreview(session, options.output, "import-scene", "Previews of " + options.file);
  if (!preview.problem.empty()) throw UsageError{"--preview " + *options.output.previewFolder + ": " + preview.problem};
  if (!preview.exportProblem.empty())
    throw UsageError{"--export " + *options.output.exportFolder + ": " + preview.exportProblem};
  const size_t lookedFor = session.files().missingTextures->paths().size() - preview.undecodable;
  addTextureMessages(session, lookedFor, report);
  if (!report.reason && !report.missingTextures.empty())
    report.reason = std::to_string(report.missingTextures.size()) +
                    (report.missingTextures.size() == 1 ? " texture file was" : " texture files were") + " not found";
  // Its own figure: what the process check was started from is not in it.
  report.peakMemoryKB = ck::ownPeakMemoryKB();
  host::Json answer = ck::fileJson(report);
  if (preview.preview) answer.set("preview", previewJson(session, preview));
  std::cout << answer.compact() << "\n";
  return kOk;
}

}  // namespace pbrhost
