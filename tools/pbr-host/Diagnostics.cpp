/*
 * Puts what the host knows about a run into words: lines on stderr about refused or counted host
 * calls, and reason strings for scene files. The reasons build on each other: dropProblem and
 * sceneFailureReason both go through sceneFileProblem, which checks the path, reads the file and
 * passes its text to sceneTextProblem. An empty string means that no problem was found, and
 * callers test for it before they add wording of their own.
 */
#include "Diagnostics.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "Commands.h"
#include "core/FaultPlan.h"
#include "files/HostFiles.h"
#include "core/HostJson.h"
#include "core/Utf8Paths.h"
#include "JsonText.h"

namespace pbrhost {

void warn(const std::string& text) { std::cerr << host::validUtf8("pbr-host: " + text) << "\n"; }

void reportRefusals(const std::string& command) {
  const host::FaultPlan& plan = host::FaultPlan::instance();
  const std::optional<host::FaultRule> rule = plan.rule();
  if (!rule) return;
  const std::string subject = command + ": --fail-call " + host::faultRuleText(*rule) + ": ";
  const std::optional<host::Refusal> first = plan.firstRefusal();
  // A rule that never matched is reported too, with the number of calls made, so that a call
  // number beyond the end of the run can be recognised.
  if (!first) {
    warn(subject + "no host call was refused (the run made " + std::to_string(plan.calls()) + ")");
    return;
  }
  const std::string call = std::string(first->method) + " (" + host::callKindName(first->kind) + ")";
  const uint64 refused = plan.refusedCount();
  if (refused == 1)
    warn(subject + "the host refused call " + std::to_string(first->call) + ", " + call);
  else
    warn(subject + "the host refused " + std::to_string(refused) + " calls from call " +
         std::to_string(first->call) + " on, the first " + call);
}

void reportCallCount() { warn(std::to_string(host::FaultPlan::instance().calls()) + " fallible host calls"); }

namespace {

bool readFile(const std::string& path, std::string& text, std::string& why) {
  std::ifstream in(host::fileSystemPath(path), std::ios::binary);
  if (!in) {
    why = std::strerror(errno);
    return false;
  }
  std::ostringstream buffer;
  buffer << in.rdbuf();
  // An empty file is no error here: streaming nothing sets the fail bit of `buffer`, not the bad
  // bit of `in`, so `text` becomes "" and the answer is true.
  if (in.bad()) {
    why = "read error";
    return false;
  }
  text = buffer.str();
  return true;
}

}  // namespace

std::string sceneTextProblem(const std::string& text) {
  // The module reads up to the first NUL byte, under the limits of JsonText.h.
  const char* first = text.data();
  // Without a NUL, find answers npos, the largest size_t, and min picks the size. The cut also
  // matters to the strchr loop below, since strchr finds '\0' in any string.
  const char* last = first + std::min(text.find('\0'), text.size());
  const JsonProblem problem = readJsonText(first, last, nullptr);
  if (problem.kind != JsonProblem::Kind::None)
    return "not JSON: " + problem.what() + " at " + lineAndColumn(text, problem.offset);
  const char* start = first;
  while (start < last && std::strchr(" \t\r\n", *start)) ++start;
  // Reached only by text that parses: "[1]" is JSON, yet it ends here.
  if (start == last || *start != '{') return "the top level is not a JSON object";
  return "";
}

namespace {
// What the host can tell is wrong with the scene file FILE (a readable file
// whose text is a JSON object is right): "" or the reason line.
std::string sceneFileProblem(const std::string& file) {
  const std::string normal = host::normalPath(file);
  if (host::isFolder(normal)) return file + ": is a folder, not a scene file";
  // With `ec` exists does not throw; a path that cannot be queried answers false and reads as "no
  // such file".
  std::error_code ec;
  if (!std::filesystem::exists(host::fileSystemPath(normal), ec)) return file + ": no such file";
  std::string text;
  std::string why;
  // When isFile is false readFile does not run, `why` stays empty and the line has no parentheses.
  if (!host::isFile(normal) || !readFile(normal, text, why))
    return file + ": cannot be read" + (why.empty() ? std::string() : " (" + why + ")");
  const std::string problem = sceneTextProblem(text);
  return problem.empty() ? std::string() : file + ": " + problem;
}
}  // namespace

std::string sceneFailureReason(const std::string& file, MCErr status) {
  const std::string problem = sceneFileProblem(file);
  if (!problem.empty()) return problem;
  return file + ": the module reported a failure (status " + statusText(status) + ")";
}

std::string dropProblem(const std::string& file) {
  const std::string normal = host::normalPath(file);
  std::error_code ec;
  if (!std::filesystem::exists(host::fileSystemPath(normal), ec)) return file + ": no such file; the drop imports nothing";
  if (host::isFolder(normal)) return file + ": is a folder, not a scene file; the drop imports nothing";
  const std::string name = normal.substr(normal.find_last_of('/') + 1);
  const size_t dot = name.find_last_of('.');
  // The last dot decides, in any case: "a.QMX" passes, "a.qmx.bak" does not, and a file named just
  // ".qmx" counts as having no extension.
  if (dot == std::string::npos || dot == 0 || host::lowerAscii(name.substr(dot + 1)) != "qmx")
    return file + ": not a \".qmx\" file; the drop imports nothing";
  // The drop answers no status: the host checks the file itself.
  return sceneFileProblem(file);
}

}  // namespace pbrhost
