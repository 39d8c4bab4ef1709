// --preview DIR [--size PX] of import-scene and import-folder: after the
// import, every master shader rendered onto the material ball.
#include <cstdlib>

#include "Commands.h"
#include "Diagnostics.h"
#include "core/FaultPlan.h"
#include "preview/Preview.h"

namespace pbrhost {

namespace {
namespace pv = host::preview;

// Nine digits at most keep strtol in range even where long has 32 bits. Signs, blanks and empty
// text fail the digit test, so "+64" is refused like "abc".
int parseSize(const std::string& text) {
  bool digits = !text.empty() && text.size() <= 9;
  for (char c : text) digits = digits && c >= '0' && c <= '9';
  const long size = digits ? std::strtol(text.c_str(), nullptr, 10) : 0;
  if (!digits || size < pv::kMinPreviewSize || size > pv::kMaxPreviewSize)
    throw UsageError{"--size " + text + ": a whole number of pixels from " + std::to_string(pv::kMinPreviewSize) + " to " +
                     std::to_string(pv::kMaxPreviewSize) + " is expected"};
  return static_cast<int>(size);
}
}  // namespace

bool takePreviewOption(const std::string& name, const std::string& value, OutputOptions& options) {
  if (name == "--preview") {
    options.previewFolder = value;
    return true;
  }
  if (name == "--size") {
    options.previewSize = parseSize(value);
    options.previewSizeGiven = true;
    return true;
  }
  return false;
}

// Called before the import, so that an unusable folder ends the run before anything is built.
// Checking --size here, after all options are read, lets it stand before or after --preview.
void preparePreview(const OutputOptions& options) {
  if (options.previewSizeGiven && !options.previewFolder) throw UsageError{"--size: goes with --preview DIR"};
  if (!options.previewFolder) return;
  const std::string subject = "--preview " + *options.previewFolder;
  std::string problem = pathProblem(*options.previewFolder, PathWanted::Folder);
  // Compares the exact wording of pathProblem's answer: a change to that message has to be made
  // here too. Other answers are passed over, and preparePreviewFolder decides.
  if (problem == "is a file, not a folder") throw UsageError{subject + ": " + problem};
  if (!pv::preparePreviewFolder(*options.previewFolder, problem)) throw UsageError{subject + ": " + problem};
}

PreviewResult writePreview(host::Session& session, const OutputOptions& options, const std::string& command,
                           const std::string& title) {
  // Without --preview the result goes back with its default values.
  PreviewResult result;
  if (!options.previewFolder) return result;
  // The preview is the host's own rendering: what the shaders ask of the
  // host meanwhile is neither counted nor refused.
  const host::OwnCalls own;
  host::MissingTextures& missing = *session.files().missingTextures;
  std::vector<pv::PreviewEntry> entries;
  // Cuts the session's list of lookups into one stretch per master shader, each starting where the
  // previous one ended. With lookupsBefore of 3 and 5, the first gets 0 to 3 and the second 3 to
  // 5, so the masters must be visited in order.
  size_t lookupsBefore = 0;
  for (const auto& master : session.scene().masterShaders) {
    pv::PreviewEntry entry;
    entry.name = master->name;
    // Borrowed, not owned: the session's scene keeps the node tree alive while the preview is
    // written.
    entry.root = master->root.get();
    entry.missing = missing.pathsLookedUp(lookupsBefore, master->lookupsBefore);
    lookupsBefore = master->lookupsBefore;
    entries.push_back(std::move(entry));
  }
  // The host's lighting for a tree that holds no lighting model.
  TMCCountedPtr<host::ModuleShaderNode> fallback = session.shaderNode(fourCC("Crvl"));
  pv::PreviewSettings settings;
  settings.size = options.previewSize;
  settings.title = title;
  pv::PreviewFiles files;
  std::string problem;
  if (!pv::writePreview(*options.previewFolder, entries, settings, fallback ? fallback->shader() : nullptr, files,
                        problem))
    throw UsageError{"--preview " + *options.previewFolder + ": " + problem};
  // runImportScene builds its document after this call, so the paths noted here are known by then.
  for (const std::string& path : files.undecodable) missing.noteUndecodable(path);
  for (const std::string& line : files.problems) {
    // "PATH: why"
    const size_t colon = line.rfind(": ");
    // The split is at the last ": ", so a path may contain one itself: "a: b.png: bad header"
    // becomes "a: b.png: cannot be decoded: bad header".
    warn(command + ": " + (colon == std::string::npos ? line + ": cannot be decoded"
                                                      : line.substr(0, colon) + ": cannot be decoded: " + line.substr(colon + 2)));
  }
  result.undecodable = files.undecodable.size();

  host::Json images = host::Json::array();
  for (const std::string& path : files.images) images.push(host::Json::string(path));
  result.preview = host::Json::object();
  result.preview->set("page", host::Json::string(files.page));
  result.preview->set("images", std::move(images));
  return result;
}

}  // namespace pbrhost
