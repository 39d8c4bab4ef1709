// import-scene: the scene-file import command as the host runs it.
#include "commands/Commands.h"
#include "core/ModuleBoundary.h"
#include "diagnosis/Diagnostics.h"
#include "files/HostFiles.h"
#include "output/ImportOutput.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace pbrhost {

namespace {

struct SceneOptions {
  std::string file;
  std::vector<std::string> contentFolders;
  std::vector<std::string> domains;  // --domains: the data-component path
  OutputOptions output;
};

SceneOptions parseOptions(const Args& args) {
  const ParsedArgs parsed = parseArguments(*findCommand("import-scene"), args);
  SceneOptions options;
  for (const auto& [name, value] : parsed.options) {
    if (takeOutputOption(name, value, options.output)) continue;
    if (name == "--content") {
      // A typo here would otherwise pass in a script, every image missing.
      const std::string problem = pathProblem(value, PathWanted::Folder);
      if (!problem.empty()) throw UsageError{"--content " + value + ": " + problem};
      options.contentFolders.push_back(value);
    } else if (name == "--domains") {
      options.domains = splitDomainNames(value);
    }
  }
  if (parsed.operands.empty()) throw UsageError{"FILE is missing (pbr-host import-scene FILE ...)"};
  if (parsed.operands.size() > 1) throw UsageError{parsed.operands[1] + ": a second FILE; import-scene takes one"};
  options.file = parsed.operands[0];
  // A folder for the file is a slip of the command line, as in every command.
  if (host::isFolder(host::normalPath(options.file))) throw UsageError{options.file + ": is a folder, not a file"};
  return options;
}

// An import frees hundreds of thousands of small blocks, then its output asks
// for larger ones. Kept apart in the allocator's fast lists, the small ones
// would all be merged at the first larger request (a tenth of a large
// import); freed straight away, they merge as they go, for less.
void mergeFreedBlocksAtOnce() {
#if defined(__GLIBC__)
  mallopt(M_MXFAST, 0);
#endif
}

}  // namespace

void offerContentFolders(host::Session& session, const std::vector<std::string>& folders) {
  for (std::string folder : folders) {
    if (folder.empty() || (folder.back() != '/' && folder.back() != '\\')) folder += '/';
    session.sceneUtilities().folders.push_back(folder);
  }
}

MCErr runSceneCommand(host::Session& session, const std::string& file) {
  session.dialogs().openAnswer = file;
  TMCCountedPtr<I3DExSceneCommand> command = session.create<I3DExSceneCommand>(host::classids::kImportStudio);
  if (!command) return mcerr::kClassNotAvailable;
  host::intoModule("setContext", [&] { return command->setContext(static_cast<IHostContext*>(&session.context())); });
  const MCErr status = host::intoModule("prepare", [&] { return command->prepare(); });
  host::intoModule("perform", [&] { return command->perform(); });
  return status;
}

int runImportScene(host::Session& session, const Args& args) {
  SceneOptions options = parseOptions(args);
  mergeFreedBlocksAtOnce();
  preparePreview(options.output, "import-scene");
  offerContentFolders(session, options.contentFolders);
  // The module looks the scene file up as it looks up an image.
  session.files().missingTextures->exclude(options.file);
  host::Json extra = host::Json::object();
  MCErr status = mcerr::kNoErr;
  if (options.domains.empty()) {
    status = runSceneCommand(session, options.file);
    const SceneFinding finding = diagnoseSceneFile(options.file, status, session.scene().masterShaders.size());
    if (finding.kind != SceneFinding::Kind::None) warn(reasonLine("import-scene", options.file, finding));
  } else {
    status = runDomainsImport(session, options.file, options.domains, extra);
    // The drop answers no status: the host checks the file itself.
    // The file is read a second time only when the drop made nothing.
    std::string problem = dropProblem(options.file);
    if (problem.empty() && session.scene().masterShaders.empty()) {
      const SceneFinding finding = diagnoseSceneFile(options.file, status, 0);
      if (finding.kind != SceneFinding::Kind::None) problem = options.file + ": " + finding.what + "; the drop imports nothing";
    }
    if (!problem.empty()) warn("import-scene: " + problem);
  }
  const std::string hint = options.contentFolders.empty()
                               ? "name the content library that holds them with --content DIR"
                               : "none of the --content folders holds them";
  const PreviewResult preview = writePreview(session, options.output, "import-scene", "Previews of " + options.file);
  const int code = finishImport(status, session, extra, preview, options.output, "import-scene: " + options.file, hint);
  return previewExit(code, preview, "import-scene", options.output);
}

}  // namespace pbrhost
