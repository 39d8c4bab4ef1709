// What pbr-host says on stderr: one line each, "pbr-host: " first, as valid
// UTF-8. And what the host can tell about a scene file the module could not
// import.
#pragma once

#include <string>

#include "MCCore.h"

namespace pbrhost {

// Prints "pbr-host: " and `text` as one line on stderr.
void warn(const std::string& text);

// Under --fail-call: which host call the run's COMMAND had refused (the
// first, and how many from it on), or that none was; nothing otherwise.
void reportRefusals(const std::string& command);
// Under --count-calls: "N fallible host calls", the last line of a run.
void reportCallCount();

// Why the scene import of FILE answered `status`, as far as the host can
// tell from the file: it does not exist, is a folder, cannot be read, is not
// JSON (with the line and column of the first error, under the module's
// reading rules), or its top level is not an object; otherwise that the
// module reported a failure.
std::string sceneFailureReason(const std::string& file, MCErr status);

// Why a drop of FILE on the data component imports nothing (it does not
// exist, is a folder, or is not a ".qmx" file) or not all of it (the line
// sceneFailureReason gives for a file that cannot be read, is not JSON or
// is no JSON object), or "" when the host sees nothing wrong.
std::string dropProblem(const std::string& file);

// Where `text` stops being a scene document under the module's reading
// rules: "" when it is JSON whose top level is an object, otherwise what is
// wrong, for example "not JSON: syntax error at line 3, column 7".
std::string sceneTextProblem(const std::string& text);

}  // namespace pbrhost
