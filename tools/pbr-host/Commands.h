// The subcommands of pbr-host and what they share.
#pragma once

#include <string>
#include <vector>

#include "HostJson.h"
#include "HostSession.h"

namespace pbrhost {

// Exit codes of the command line.
enum Exit { kOk = 0, kFailureStatus = 1, kUsage = 2, kLeaked = 3, kModuleLoad = 4 };

// Thrown for bad usage or unreadable input: one line on stderr, then the
// usage, exit 2.
struct UsageError {
  std::string message;
};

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
// The import output: a readable tree of each master shader and a status line,
// or with `json` one document holding "status", "masterShaders" and `extra`'s
// members.
void printImportOutput(MCErr status, host::Session& session, const host::Json& extra, bool json);

}  // namespace pbrhost
