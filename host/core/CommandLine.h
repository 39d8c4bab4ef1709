// Command lines of child processes on Windows, where a process receives one
// line and its C runtime splits it into arguments.
#pragma once

#include <string>

namespace host {

// `argument` written so that the C runtime of the child reads it back as
// that one argument: unchanged when it holds no blank or quote, otherwise
// quoted, with backslashes doubled where a quote follows them.
std::string commandLineArgument(const std::string& argument);

}  // namespace host
