// The subcommands of pbr-host and what they share.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "core/HostJson.h"
#include "preview/Environment.h"
#include "session/HostSession.h"
#include "UsageError.h"

namespace pbrhost {

// Exit codes of the command line.
enum Exit { kOk = 0, kFailureStatus = 1, kUsage = 2, kLeaked = 3, kModuleLoad = 4, kPreviewNotWritten = 5 };

// The whole command line, as main hands it over, its arguments UTF-8 text;
// answers the exit code.
int runCommandLine(int argc, char** argv);

// Each command runs on a started session and returns the exit code it wants
// before teardown (0 or 1); output goes to stdout.
int runShade(host::Session& session, const Args& args);
int runImportFolder(host::Session& session, const Args& args);
int runImportScene(host::Session& session, const Args& args);
// The worker of check: one file imported as import-scene imports it, its
// report entry printed as JSON (CheckReport.h).
int runCheckWorker(host::Session& session, const Args& args);
// check and check --merge; they load no module themselves.
int runCheck(const std::string& modulePath, const Args& args);

// The import of import-scene, without its output: the content folders as
// contentFolders lists them (each ends in a separator; a folder that does
// not exist is offered all the same, with a warning), then PBRImportStudio:
// create, setContext, prepare (the dialog answers FILE), perform, release.
// The status is prepare's.
void offerContentFolders(host::Session& session, const std::vector<std::string>& folders);
MCErr runSceneCommand(host::Session& session, const std::string& file);

// import-scene --domains: the names of a comma-separated list (an empty name
// is a usage error), and the data-component path on them. Sets "domains" in
// `extra`; answers the status to print (0: the path reports none).
std::vector<std::string> splitDomainNames(const std::string& list);
MCErr runDomainsImport(host::Session& session, const std::string& file, const std::vector<std::string>& domainNames,
                       host::Json& extra);

// "0x" and eight upper-case hexadecimal digits.
std::string statusText(MCErr status);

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
  // Read by preparePreview from environmentFile.
  std::shared_ptr<const host::preview::Environment> environment;
};
// Takes the output option `name` (one of the table's --json, --preview,
// --size, --environment, --exposure, --samples) with its value; false when
// `name` is not an output option.
bool takeOutputOption(const std::string& name, const std::string& value, OutputOptions& options);
// The same for the preview options.
bool takePreviewOption(const std::string& name, const std::string& value, OutputOptions& options);
// Before the import: a preview option without --preview, a folder that
// cannot be made or written, or a light probe that cannot be read, is a
// usage error.
void preparePreview(OutputOptions& options);
// After the import: with --preview, every master shader rendered into the
// folder; images that exist but cannot be decoded are added to the missing
// textures. `preview` is the output's "preview".
struct PreviewResult {
  std::optional<host::Json> preview;
  size_t undecodable = 0;
  std::string problem;  // why the preview's files could not be written ("" when they were)
};
PreviewResult writePreview(host::Session& session, const OutputOptions& options, const std::string& command,
                           const std::string& title);
// The exit code once the import's output is printed: `importExit`, or 5 when
// the import succeeded but its preview could not be written (one line on
// stderr from COMMAND says why).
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
// document, "preview" last.
host::Json withPreview(host::Json document, const PreviewResult& preview);

}  // namespace pbrhost
