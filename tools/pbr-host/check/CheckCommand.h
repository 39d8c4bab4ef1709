// check: a library of scene files, each imported by a worker process of its
// own, into one report; and check --merge of reports.
#pragma once

#include <string>

#include "cli/CommandLine.h"
#include "session/HostSession.h"

namespace pbrhost {

// The worker of check: one file imported as import-scene imports it, its
// report entry printed as JSON (report/CheckReport.h).
int runCheckWorker(host::Session& session, const Args& args);
// check and check --merge; they load no module themselves.
int runCheck(const std::string& modulePath, const Args& args);

}  // namespace pbrhost
