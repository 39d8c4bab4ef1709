// pbr-host's command line as a whole: the options before the command, the
// command table, a session for the command, and its teardown.
#pragma once

namespace pbrhost {

// The whole command line, as main hands it over, its arguments UTF-8 text;
// answers the exit code.
int runCommandLine(int argc, char** argv);

}  // namespace pbrhost
