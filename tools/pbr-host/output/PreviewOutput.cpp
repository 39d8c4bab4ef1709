// --preview DIR [--size PX] [--environment FILE] [--exposure EV]
// [--samples N] [--reference] of import-scene and import-folder: after the import, every
// master shader rendered onto the material ball.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "PBRContract.h"
#include "cli/CommandLine.h"
#include "cli/ExitCodes.h"
#include "cli/Messages.h"
#include "core/FaultPlan.h"
#include "core/MachineMemory.h"
#include "diagnosis/Diagnostics.h"
#include "output/ImportOutput.h"
#include "preview/Preview.h"
#include "scene/ImageFiles.h"

namespace pbrhost {

namespace {
namespace pv = host::preview;

// The limits are the preview's own constants, and the error text is built from the same two, so a
// changed limit shows up in the message. The range is applied before the narrowing from long to
// int.
int parseSize(const std::string& text) {
  const std::optional<long> size = wholeNumberIn(text, pv::kMinPreviewSize, pv::kMaxPreviewSize);
  if (!size)
    throw UsageError{"--size " + text + ": a whole number of pixels from " + std::to_string(pv::kMinPreviewSize) + " to " +
                     std::to_string(pv::kMaxPreviewSize) + " is expected"};
  return static_cast<int>(*size);
}

int parseSamples(const std::string& text) {
  const std::optional<long> n = wholeNumberIn(text, pv::kMinSamples, pv::kMaxSamples);
  if (!n)
    throw UsageError{"--samples " + text + ": a whole number from " + std::to_string(pv::kMinSamples) + " to " +
                     std::to_string(pv::kMaxSamples) + " is expected"};
  return static_cast<int>(*n);
}

// strtof stops at the first character it cannot use, so `end` must have reached the terminator:
// "1.5" passes, "1.5x" does not. It also reads "nan" and "inf", and turns "1e99" into infinity,
// hence the isfinite test. Both -30 and 30 pass.
float parseExposure(const std::string& text) {
  char* end = nullptr;
  const float ev = text.empty() ? NAN : std::strtof(text.c_str(), &end);
  // An empty text is tested first because strtof was not called for it and `end` is still null.
  if (text.empty() || !end || *end != '\0' || !std::isfinite(ev) || std::fabs(ev) > 30.0f)
    throw UsageError{"--exposure " + text + ": a number of stops from -30 to 30 is expected"};
  return ev;
}
}  // namespace

// Values are checked as they are taken, so a bad one throws before any folder or file is touched;
// whether the options go together is left to preparePreview. An option given twice keeps its last
// value.
bool takePreviewOption(const std::string& name, const std::string& value, OutputOptions& options) {
  if (takeExportOption(name, value, options)) return true;
  if (name == "--preview") {
    options.previewFolder = value;
    return true;
  }
  if (name == "--size") {
    options.previewSize = parseSize(value);
    // Remembered apart from the value, since --size 256 leaves the same number as the default and
    // preparePreview must still see that it was given.
    options.previewSizeGiven = true;
    return true;
  }
  if (name == "--environment") {
    options.environmentFile = value;
    return true;
  }
  if (name == "--exposure") {
    options.exposure = parseExposure(value);
    options.exposureGiven = true;
    return true;
  }
  if (name == "--samples") {
    options.samples = parseSamples(value);
    return true;
  }
  if (name == "--reference") {
    options.reference = true;
    return true;
  }
  if (name == "--max-memory") {
    // The upper bound of 2^30 megabytes keeps the later shift to bytes within a 64-bit size_t:
    // 2^30 << 20 is 2^50.
    const std::optional<long> mb = wholeNumberIn(value, 1, 1L << 30);
    if (!mb) throw UsageError{"--max-memory " + value + ": a whole number of megabytes from 1 is expected"};
    options.maxMemoryMB = *mb;
    return true;
  }
  return false;
}

// Call this once all options are taken: it judges them together, and the light probe is read with
// the final exposure. It fills `environment` and the guards that writePreview and the rest of the
// run rely on.
void preparePreview(OutputOptions& options, const std::string& command, const std::vector<std::string>& readFolders) {
  prepareExport(options, command, readFolders);
  // Without a folder nothing is taken for the preview: `environment` and `previewGuard` stay null,
  // and writePreview returns after the export.
  if (!options.previewFolder) {
    if (options.previewSizeGiven) throw UsageError{"--size: goes with --preview DIR"};
    if (options.environmentFile) throw UsageError{"--environment: goes with --preview DIR"};
    if (options.exposureGiven) throw UsageError{"--exposure: goes with --preview DIR"};
    if (options.samples) throw UsageError{"--samples: goes with --preview DIR"};
    if (options.reference) throw UsageError{"--reference: goes with --preview DIR"};
    return;
  }
  if (options.environmentFile) {
    // The words of every command for a path that is not what it should be.
    if (const std::string problem = pathProblem(*options.environmentFile, PathWanted::File); !problem.empty())
      throw UsageError{"--environment " + *options.environmentFile + ": " + problem};
    std::string why;
    options.environment = pv::Environment::fromFile(*options.environmentFile, options.exposure, why);
    if (!options.environment) throw UsageError{"--environment " + *options.environmentFile + ": " + why};
  }
  const std::string subject = "--preview " + *options.previewFolder;
  std::string problem = pathProblem(*options.previewFolder, PathWanted::Folder);
  // Only this one problem is final here; any other is dropped and left to OutputFolder::take,
  // which gets `problem` to fill anew. The test compares the wording of pathProblem, so the two
  // texts must change together.
  if (problem == "is a file, not a folder") throw UsageError{subject + ": " + problem};
  host::OutputFolderRules rules;
  rules.what = "preview";
  rules.manifestName = pv::kManifestName;
  rules.readFolders = readFolders;
  rules.command = command;
  host::OutputRefusal refusal = host::OutputRefusal::None;
  options.previewGuard = host::OutputFolder::take(*options.previewFolder, rules, refusal, problem);
  if (!options.previewGuard) throw UsageError{subject + ": " + problem};
}

// Needs options that went through preparePreview. A preview that cannot be written does not throw:
// its reason goes into `problem`, which previewExit turns into a line and an exit code. The export
// is written first, so its result is there even when the preview fails.
PreviewResult writePreview(host::Session& session, const OutputOptions& options, const std::string& command,
                           const std::string& title) {
  PreviewResult result;
  writeExportFiles(session, options, command, result);
  if (!options.previewFolder) return result;
  // The preview is the host's own rendering: what the shaders ask of the
  // host meanwhile is neither counted nor refused.
  const host::OwnCalls own;
  host::MissingTextures& missing = *session.files().missingTextures;
  std::vector<pv::PreviewEntry> entries;
  // Each master shader's `lookupsBefore` closes its range of texture lookups and opens the next
  // one's. With values 3 and 5 the calls are pathsLookedUp(0, 3) and pathsLookedUp(3, 5), so the
  // loop must follow the order of the scene.
  size_t lookupsBefore = 0;
  for (const auto& master : session.scene().masterShaders) {
    pv::PreviewEntry entry;
    entry.name = master->name;
    entry.root = master->root.get();
    entry.missing = missing.pathsLookedUp(lookupsBefore, master->lookupsBefore);
    lookupsBefore = master->lookupsBefore;
    entries.push_back(std::move(entry));
  }
  // The host's lighting for a tree that holds no lighting model.
  TMCCountedPtr<host::ModuleShaderNode> fallback = session.shaderNode(pbrcontract::codes::kCorvane);
  pv::PreviewSettings settings;
  // A batch of balls may hold half of what the preview may hold (by
  // default a quarter of the machine's memory), a texture a quarter, and
  // neither more than the preview's own budgets.
  const size_t limit = options.maxMemoryMB > 0 ? static_cast<size_t>(options.maxMemoryMB) << 20
                                               : static_cast<size_t>(host::machineMemoryKB() / 4) << 10;
  // With --max-memory 1024 the limit is 1 GiB: at most 512 MiB for a batch and 256 MiB for a
  // texture. A machine memory reported as under 4 KB divides to 0, and the settings then keep
  // their defaults.
  if (limit > 0) {
    settings.batchBytes = std::min(pv::kDefaultBatchBytes, limit / 2);
    settings.maxImageBytes = std::min(host::kMaxDecodedBytes, limit / 4);
  }
  settings.size = options.previewSize;
  settings.title = title;
  settings.environment = options.environment;
  settings.exposure = options.exposure;
  if (options.samples) settings.samples = options.samples;
  settings.reference = options.reference;
  pv::PreviewFiles files;
  std::string problem;
  if (!pv::writePreview(*options.previewFolder, entries, settings, fallback ? fallback->shader() : nullptr, files,
                        problem)) {
    result.problem = problem;
    return result;
  }
  for (const std::string& path : files.undecodable) missing.noteUndecodable(path);
  for (const std::string& line : files.problems) {
    // "PATH: why"
    const size_t colon = line.rfind(": ");
    // The split is at the last ": ", so a path that holds one stays whole: "a: b.png: bad header"
    // gives the path "a: b.png".
    warn(command + ": " + (colon == std::string::npos ? line + ": cannot be decoded"
                                                      : line.substr(0, colon) + ": cannot be decoded: " + line.substr(colon + 2)));
  }
  // `index` is a position in `entries`, which has the order of the scene's master shaders. Such
  // samples are only warned about; the preview still counts as written.
  for (const auto& [index, count] : files.nonFinite)
    warn(command + ": " + entries[index].name.value_or("(unnamed)") + ": " + std::to_string(count) +
         (count == 1 ? " sample was" : " samples were") + " lit to a value that is not a number, drawn in magenta");
  result.undecodable = files.undecodable.size();
  result.marked = files.marked;

  host::Json images = host::Json::array();
  for (const std::string& path : files.images) images.push(host::Json::string(path));
  // Set only on success: an empty `preview` means that none was asked for or that it could not be
  // written.
  result.preview = host::Json::object();
  result.preview->set("page", host::Json::string(files.page));
  result.preview->set("images", std::move(images));
  return result;
}

// When both failed, both lines are printed, the export's first, and one code is returned. A failed
// import keeps its own code, whatever became of the preview or export.
int previewExit(int importExit, const PreviewResult& preview, const std::string& command,
                const OutputOptions& options) {
  if (!preview.exportProblem.empty()) {
    warn(command + ": --export " + options.exportFolder.value_or("") + ": cannot be written: " + preview.exportProblem);
    if (preview.problem.empty()) return importExit == kOk ? kPreviewNotWritten : importExit;
  }
  if (preview.problem.empty()) return importExit;
  warn(command + ": --preview " + options.previewFolder.value_or("") + ": cannot be written: " + preview.problem);
  return importExit == kOk ? kPreviewNotWritten : importExit;
}

}  // namespace pbrhost
