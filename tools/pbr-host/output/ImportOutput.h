// How import-scene, import-folder and check's worker write what an import
// made: the readable tree or JSON on stdout, and the preview folder.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/HostJson.h"
#include "files/OutputFolder.h"
#include "MCCore.h"
#include "preview/Environment.h"
#include "session/HostSession.h"

namespace pbrhost {

// How import-scene and import-folder print their output.
struct OutputOptions {
  bool json = false;
  std::optional<std::string> previewFolder;  // --preview DIR
  int previewSize = 256;                     // --size PX
  bool previewSizeGiven = false;
  std::optional<std::string> environmentFile;  // --environment FILE
  float exposure = 0.0f;                       // --exposure EV
  bool exposureGiven = false;
  int samples = 0;                             // --samples N (0: the default)
  bool reference = false;                      // --reference
  long long maxMemoryMB = 0;                   // --max-memory MB (0: a quarter of the machine's memory)
  std::optional<std::string> exportFolder;     // --export DIR
  std::optional<std::string> exportFormat;     // --export-format mtlx|gltf|both
  std::optional<std::string> exportImages;     // --export-images copy|link
  bool reportLosses = true;  // one line on stderr per master shader that lost something
  // Taken by prepareExport: the export folder is this run's until it ends.
  std::shared_ptr<host::OutputFolder> exportGuard;
  // Read by preparePreview from environmentFile.
  std::shared_ptr<const host::preview::Environment> environment;
  // Taken by preparePreview: the preview folder is this run's until the
  // run ends.
  std::shared_ptr<host::OutputFolder> previewGuard;
};
// Takes the output option `name` (one of the table's --json, --preview,
// --size, --environment, --exposure, --samples, --reference) with its value; false when
// `name` is not an output option.
bool takeOutputOption(const std::string& name, const std::string& value, OutputOptions& options);
// The same for the preview options (and the export options with them).
bool takePreviewOption(const std::string& name, const std::string& value, OutputOptions& options);
// The same for the export options (--export, --export-format,
// --export-images).
bool takeExportOption(const std::string& name, const std::string& value, OutputOptions& options);
// Before the import: a preview option without --preview, a folder that
// cannot be made or written, that another run writes, that holds files no
// earlier preview wrote or that lies in one of `readFolders` (the folders
// the run reads), or a light probe that cannot be read, is a usage error.
// `command` names the run in the folder's lock.
void preparePreview(OutputOptions& options, const std::string& command,
                    const std::vector<std::string>& readFolders = {});
// The same for the export: an export option without --export, and a
// folder that cannot be made or written, that another run writes, that
// holds files no earlier export wrote or that lies in one of `readFolders`,
// are usage errors (preparePreview calls it).
void prepareExport(OutputOptions& options, const std::string& command, const std::vector<std::string>& readFolders);
// After the import: with --preview, every master shader rendered into the
// folder; images that exist but cannot be decoded are added to the missing
// textures. `preview` is the output's "preview".
struct PreviewResult {
  std::optional<host::Json> preview;
  size_t undecodable = 0;
  std::vector<size_t> marked;  // master shaders (by index) with a missing or undecodable texture
  std::string problem;  // why the preview's files could not be written ("" when they were)
  std::optional<host::Json> exported;  // the output's "export"
  std::string exportProblem;           // why the export could not be written
};
// After the import: with --export, every master shader written into the
// folder as MaterialX and glTF, one line on stderr per master shader that
// lost something on the way (writePreview calls it).
void writeExportFiles(host::Session& session, const OutputOptions& options, const std::string& command,
                      PreviewResult& result);
PreviewResult writePreview(host::Session& session, const OutputOptions& options, const std::string& command,
                           const std::string& title);
// The exit code once the import's output is printed: `importExit`, or 5 when
// the import succeeded but its preview or export could not be written (one
// line on stderr from COMMAND says why).
int previewExit(int importExit, const PreviewResult& preview, const std::string& command,
                const OutputOptions& options);

// The import output: "status", "masterShaders", the members of `extra` in
// their order, then "missingTextures".
host::Json importDocument(MCErr status, host::Session& session, const host::Json& extra);
// Prints the document of the import with `extra` and `preview` (as JSON,
// written as it is made, or as the readable tree), warns on stderr when
// textures were not found (`subject`, "COMMAND: PATH", opens the line;
// `missingHint` says what to do about them; the preview's undecodable
// missing textures have warned already), and answers the exit code of
// `status`.
int finishImport(MCErr status, host::Session& session, const host::Json& extra, const PreviewResult& preview,
                 const OutputOptions& options, const std::string& subject, const std::string& missingHint);

// The document of an import with the result of its preview: the import
// document, "preview" and "export" last.
host::Json withPreview(host::Json document, const PreviewResult& preview);

}  // namespace pbrhost
