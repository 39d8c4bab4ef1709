// import-scene: the scene-file import command as the host runs it.
#include "Commands.h"
#include "Diagnostics.h"
#include "core/ModuleBoundary.h"
#include "files/HostFiles.h"

namespace pbrhost {

namespace {

struct SceneOptions {
  std::string file;
  std::vector<std::string> contentFolders;
  std::vector<std::string> domains;  // --domains: the data-component path
  OutputOptions output;
};

SceneOptions parseOptions(const Args& args) {
  SceneOptions options;
  bool haveFile = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (readOutputOption(args, i, options.output)) {
      continue;
    } else if (a == "--content") {
      if (i + 1 >= args.size()) throw UsageError{"--content needs a folder"};
      options.contentFolders.push_back(args[++i]);
    } else if (a == "--domains") {
      if (i + 1 >= args.size()) throw UsageError{"--domains needs a list of names"};
      options.domains = splitDomainNames(args[++i]);
    } else if (!a.empty() && a[0] == '-' && a != "-") {
      throw UsageError{"import-scene: unknown option " + a};
    } else if (haveFile) {
      throw UsageError{"import-scene takes one FILE"};
    } else {
      options.file = a;
      haveFile = true;
    }
  }
  if (!haveFile) throw UsageError{"import-scene needs a FILE"};
  return options;
}

// The content folders as contentFolders lists them: each ends in a separator.
// A folder that does not exist is offered all the same, with a warning.
void offerContentFolders(host::Session& session, const std::vector<std::string>& folders) {
  for (std::string folder : folders) {
    if (!host::isFolder(host::normalPath(folder))) warn("--content " + folder + ": no such folder");
    if (folder.empty() || (folder.back() != '/' && folder.back() != '\\')) folder += '/';
    session.sceneUtilities().folders.push_back(folder);
  }
}

// PBRImportStudio: create, setContext, prepare (the dialog answers FILE),
// perform, release. The status is prepare's.
MCErr runSceneCommand(host::Session& session, const std::string& file) {
  // The file is not handed to the command itself: it is set as the answer to the open dialog, and
  // so has to be in place before the command runs.
  session.dialogs().openAnswer = file;
  TMCCountedPtr<I3DExSceneCommand> command = session.create<I3DExSceneCommand>(host::classids::kImportStudio);
  if (!command) return mcerr::kClassNotAvailable;
  // The context is set before prepare and perform, each call going through intoModule under its
  // own name.
  host::intoModule("setContext", [&] { return command->setContext(static_cast<IHostContext*>(&session.context())); });
  const MCErr status = host::intoModule("prepare", [&] { return command->prepare(); });
  host::intoModule("perform", [&] { return command->perform(); });
  // This is the answer of prepare; perform has run whatever that answer was, and adds nothing to
  // it.
  return status;
}

}  // namespace

int runImportScene(host::Session& session, const Args& args) {
  SceneOptions options = parseOptions(args);
  preparePreview(options.output);
  offerContentFolders(session, options.contentFolders);
  // The module looks the scene file up as it looks up an image.
  session.files().missingTextures->exclude(options.file);
  host::Json extra = host::Json::object();
  MCErr status = mcerr::kNoErr;
  if (options.domains.empty()) {
    status = runSceneCommand(session, options.file);
    if (status != mcerr::kNoErr) warn(sceneFailureReason(options.file, status));
  } else {
    status = runDomainsImport(session, options.file, options.domains, extra);
    const std::string problem = dropProblem(options.file);
    if (!problem.empty()) warn(problem);
  }
  const std::string hint = options.contentFolders.empty()
                               ? "name the content library that holds them with --content DIR"
                               : "none of the --content folders holds them";
  const PreviewResult preview = writePreview(session, options.output, "Previews of " + options.file);
  const int code = finishImport(status, withPreview(importDocument(status, session, extra), preview), options.output,
                                hint, preview.undecodable);
  return previewExit(code, preview, "import-scene", options.output);
}

}  // namespace pbrhost
