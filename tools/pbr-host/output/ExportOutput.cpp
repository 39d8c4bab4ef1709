// --export DIR [--export-format mtlx|gltf|both] [--export-images copy|link]
// of import-scene, import-folder and check's worker: after the import,
// every master shader written as MaterialX and glTF.
#include "cli/CommandLine.h"
#include "cli/Messages.h"
#include "cli/UsageError.h"
#include "core/FaultPlan.h"
#include "export/Export.h"
#include "export/ExportFolder.h"
#include "files/OutputFolder.h"
#include "output/ImportOutput.h"

namespace pbrhost {

namespace ex = host::exporting;

// Answers false for a name that is not an export option and leaves `options` as it was. A bad
// value throws before anything is stored.
bool takeExportOption(const std::string& name, const std::string& value, OutputOptions& options) {
  if (name == "--export") {
    options.exportFolder = value;
    return true;
  }
  if (name == "--export-format") {
    if (value != "mtlx" && value != "gltf" && value != "both")
      throw UsageError{"--export-format " + value + ": mtlx, gltf or both is expected"};
    options.exportFormat = value;
    return true;
  }
  if (name == "--export-images") {
    if (value != "copy" && value != "link") throw UsageError{"--export-images " + value + ": copy or link is expected"};
    options.exportImages = value;
    return true;
  }
  return false;
}

// Has to run before writeExportFiles, which hands on the guard taken here. The format and image
// options without --export are usage errors, not silently ignored.
void prepareExport(OutputOptions& options, const std::string& command, const std::vector<std::string>& readFolders) {
  if (!options.exportFolder) {
    if (options.exportFormat) throw UsageError{"--export-format: goes with --export DIR"};
    if (options.exportImages) throw UsageError{"--export-images: goes with --export DIR"};
    return;
  }
  host::OutputFolderRules rules;
  rules.what = "export";
  rules.manifestName = ex::kExportManifestName;
  rules.readFolders = readFolders;
  rules.command = command;
  host::OutputRefusal refusal = host::OutputRefusal::None;
  std::string problem;
  // A null guard means the folder was refused; the message uses only `problem`, not the refusal
  // code.
  options.exportGuard = host::OutputFolder::take(*options.exportFolder, rules, refusal, problem);
  if (!options.exportGuard) throw UsageError{"--export " + *options.exportFolder + ": " + problem};
}

void writeExportFiles(host::Session& session, const OutputOptions& options, const std::string& command,
                      PreviewResult& result) {
  if (!options.exportFolder) return;
  // The export is the host's own work: what it asks of the host meanwhile
  // is neither counted nor refused.
  const host::OwnCalls own;
  host::MissingTextures& missing = *session.files().missingTextures;
  std::vector<ex::ExportEntry> entries;
  // Each master shader carries a running lookup count, and the span between two neighbouring
  // counts gives its missing textures. With counts 3 and 5, the first master asks for (0, 3) and
  // the second for (3, 5), so the list must stay in the order of rising counts.
  size_t lookupsBefore = 0;
  for (const auto& master : session.scene().masterShaders) {
    ex::ExportEntry entry;
    entry.name = master->name;
    // Borrowed from the session's scene, which must stay unchanged until writeExport returns.
    entry.root = master->root.get();
    entry.missing = missing.pathsLookedUp(lookupsBefore, master->lookupsBefore);
    lookupsBefore = master->lookupsBefore;
    entries.push_back(std::move(entry));
  }
  ex::ExportSettings settings;
  const std::string format = options.exportFormat.value_or("both");
  // Each format is switched off only by the other's name, so "both", also the default, leaves the
  // two on.
  settings.materialX = format != "gltf";
  settings.gltf = format != "mtlx";
  settings.images = options.exportImages.value_or("copy") == "link" ? ex::ImageMode::Link : ex::ImageMode::Copy;
  settings.guard = options.exportGuard.get();
  ex::ExportFiles files;
  std::string problem;
  if (!ex::writeExport(*options.exportFolder, entries, settings, files, problem)) {
    // A failed export does not throw: the caller learns of it from exportProblem, and `exported`
    // stays unset.
    result.exportProblem = problem;
    return;
  }
  // `index` is a position in `entries`, so the entries must keep the order in which they were
  // passed to writeExport.
  for (const auto& [index, what] : files.lost) {
    if (!options.reportLosses) break;
    std::string line;
    for (const std::string& w : what) line += (line.empty() ? "" : "; ") + w;
    warn(command + ": " + entries[index].name.value_or("(unnamed)") + ": lost in the export: " + line);
  }
  result.exported = ex::exportJson(files);
}

}  // namespace pbrhost
