// import-scene: the scene-file import command as the host runs it.
#include "Commands.h"

namespace pbrhost {

namespace {

struct SceneOptions {
  std::string file;
  std::vector<std::string> contentFolders;
  bool json = false;
  std::vector<std::string> domains;  // --domains: the data-component path
};

SceneOptions parseOptions(const Args& args) {
  SceneOptions options;
  bool haveFile = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--json") {
      options.json = true;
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
void offerContentFolders(host::Session& session, const std::vector<std::string>& folders) {
  for (std::string folder : folders) {
    if (folder.empty() || (folder.back() != '/' && folder.back() != '\\')) folder += '/';
    session.sceneUtilities().folders.push_back(folder);
  }
}

// PBRImportStudio: create, setContext, prepare (the dialog answers FILE),
// perform, release. The status is prepare's.
MCErr runSceneCommand(host::Session& session, const std::string& file) {
  session.dialogs().openAnswer = file;
  TMCCountedPtr<I3DExSceneCommand> command = session.create<I3DExSceneCommand>(host::classids::kImportStudio);
  if (!command) return mcerr::kClassNotAvailable;
  command->setContext(static_cast<IHostContext*>(&session.context()));
  const MCErr status = command->prepare();
  command->perform();
  return status;
}

}  // namespace

int runImportScene(host::Session& session, const Args& args) {
  const SceneOptions options = parseOptions(args);
  offerContentFolders(session, options.contentFolders);
  host::Json extra = host::Json::object();
  const MCErr status = options.domains.empty() ? runSceneCommand(session, options.file)
                                               : runDomainsImport(session, options.file, options.domains, extra);
  printImportOutput(status, session, extra, options.json);
  return status == mcerr::kNoErr ? kOk : kFailureStatus;
}

}  // namespace pbrhost
