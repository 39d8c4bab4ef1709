// The subcommands of pbr-host and what they share.
#pragma once

#include <string>
#include <vector>

#include "HostJson.h"
#include "HostSession.h"
#include "UsageError.h"

namespace pbrhost {

// Exit codes of the command line.
enum Exit { kOk = 0, kFailureStatus = 1, kUsage = 2, kLeaked = 3, kModuleLoad = 4 };

using Args = std::vector<std::string>;

// Each command runs on a started session and returns the exit code it wants
// before teardown (0 or 1); output goes to stdout.
int runShade(host::Session& session, const Args& args);
int runImportFolder(host::Session& session, const Args& args);
int runImportScene(host::Session& session, const Args& args);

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
};
// Reads the output option at args[i] (and its value, moving i past it);
// false when args[i] is not an output option.
bool readOutputOption(const Args& args, size_t& i, OutputOptions& options);

// The import output: "status", "masterShaders", the members of `extra` in
// their order, then "missingTextures".
host::Json importDocument(MCErr status, host::Session& session, const host::Json& extra);
// Prints `document` (as JSON or as the readable tree), warns on stderr when
// textures were missing (`missingHint` says what to do about them), and
// answers the exit code of `status`.
int finishImport(MCErr status, const host::Json& document, const OutputOptions& options,
                 const std::string& missingHint);

}  // namespace pbrhost
