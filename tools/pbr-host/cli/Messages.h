// What pbr-host says on stderr: one line each, in the form
// "pbr-host: COMMAND: SUBJECT: what is wrong", as valid UTF-8; the same
// mistake in the same words in every command. And what is wrong with a path
// the user named.
#pragma once

#include <string>

namespace pbrhost {

// Prints "pbr-host: " and `text` as one line on stderr.
void warn(const std::string& text);

// Under --fail-call: which host call the run's COMMAND had refused (the
// first, and how many from it on), or that none was; nothing otherwise.
void reportRefusals(const std::string& command);
// Under --count-calls: "N fallible host calls", the last line of a run.
void reportCallCount();

enum class PathWanted { File, Folder };

// What is wrong with `path` where a file (or a folder) is wanted: "no such
// file", "no such folder", "is a folder, not a file", "is a file, not a
// folder", "is not a regular file", or "cannot be read: " and the system's
// reason; "" when nothing is.
std::string pathProblem(const std::string& path, PathWanted wanted);

// Reads the whole file at `path` into `text`; on failure answers what
// pathProblem says, or the system's reason.
std::string readTextFile(const std::string& path, std::string& text);

}  // namespace pbrhost
