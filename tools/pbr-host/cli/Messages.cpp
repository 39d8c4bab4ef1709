/*
 * Words what the user reads on stderr and checks the paths they name. The two report functions
 * take their figures from the one shared FaultPlan, so they describe the run only once its host
 * calls are done. The path functions print nothing: they return the problem as text, empty for
 * success, and readTextFile builds on pathProblem.
 */
#include "cli/Messages.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>

#include "core/FaultPlan.h"
#include "core/DiskPaths.h"
#include "core/Utf8Paths.h"
#include "files/HostFiles.h"

namespace pbrhost {

// The prefix and text are passed through validUtf8 together, since `text` may carry a path or
// argument with arbitrary bytes.
void warn(const std::string& text) { std::cerr << host::validUtf8("pbr-host: " + text) << "\n"; }

void reportRefusals(const std::string& command) {
  const host::FaultPlan& plan = host::FaultPlan::instance();
  const std::optional<host::FaultRule> rule = plan.rule();
  if (!rule) return;
  const std::string subject = command + ": --fail-call " + host::faultRuleText(*rule) + ": ";
  const std::optional<host::Refusal> first = plan.firstRefusal();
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

std::string pathProblem(const std::string& path, PathWanted wanted) {
  namespace disk = host::disk;
  const std::string normal = host::normalPath(path);
  std::error_code ec;
  const disk::Status status = disk::status(normal, ec);
  // An error comes before the kind is looked at, so an unreadable path is not reported as missing.
  if (ec) return "cannot be read: " + ec.message();
  if (status.kind == disk::Kind::Missing) return wanted == PathWanted::File ? "no such file" : "no such folder";
  const bool folder = status.kind == disk::Kind::Folder;
  if (wanted == PathWanted::File && folder) return "is a folder, not a file";
  if (wanted == PathWanted::Folder && !folder) return "is a file, not a folder";
  if (wanted == PathWanted::File && status.kind != disk::Kind::File) return "is not a regular file";
  if (wanted == PathWanted::Folder) {
    // The names are discarded; listing is how a folder that exists but can't be read is found out.
    std::vector<std::string> names;
    if (!disk::listFolder(normal, names, ec)) return "cannot be read: " + ec.message();
  }
  return "";
}

std::string readTextFile(const std::string& path, std::string& text) {
  const std::string problem = pathProblem(path, PathWanted::File);
  if (!problem.empty()) return problem;
  // Opening can still fail after the check above, for instance for lack of permission. Binary mode
  // keeps line endings as they are.
  std::FILE* in = host::openFile(host::normalPath(path), "rb");
  if (!in) return std::string("cannot be read: ") + std::strerror(errno);
  text.clear();
  char buffer[65536];
  size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0) text.append(buffer, n);
  const bool failed = std::ferror(in) != 0;
  // Saved before fclose, which may overwrite errno. After a failed read `text` holds the part read
  // so far.
  const int error = errno;
  std::fclose(in);
  if (failed) return std::string("cannot be read: ") + std::strerror(error);
  return "";
}

}  // namespace pbrhost
