// The commands that run on a started session: shade, import-folder and
// import-scene, and the import that check's worker shares with import-scene.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/CommandLine.h"
#include "cli/ExitCodes.h"
#include "core/HostJson.h"
#include "session/HostSession.h"

namespace pbrhost {

// Each command runs on a started session and returns the exit code it wants
// before teardown (0 or 1); output goes to stdout.
int runShade(host::Session& session, const Args& args);
int runImportFolder(host::Session& session, const Args& args);
int runImportScene(host::Session& session, const Args& args);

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

}  // namespace pbrhost
