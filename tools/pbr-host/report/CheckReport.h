// The report of a library check: one entry per scene file with its
// messages, each under a stable code, and the summary over them. It is
// printed as JSON (the form other programs parse, and the form shard
// reports are merged from) or as a readable report, failures first.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/HostJson.h"

namespace pbrhost::check {

enum class Severity { Error, Warning };

// The codes of the report's messages. They are part of the output
// contract: a code keeps its name, its severity and its meaning.
struct MessageCode {
  const char* name;
  Severity severity;
  const char* meaning;
};
const std::vector<MessageCode>& messageCodes();
// The entry of `name`, or null.
const MessageCode* findCode(const std::string& name);
const char* severityName(Severity severity);

struct Message {
  std::string code;
  std::string message;
  std::optional<std::string> material;
  std::optional<long long> line;
  std::optional<long long> column;
};

// What became of one file.
struct FileReport {
  std::string path;
  std::string outcome;  // "ok", "failed", "crashed", "timeout", "leaked"
  std::optional<std::string> status;
  std::optional<std::string> reason;
  long long masterShaders = 0;
  std::vector<std::string> missingTextures;
  std::vector<Message> messages;
  double seconds = 0;
  long long peakMemoryKB = 0;
};

struct Report {
  std::vector<FileReport> files;     // in byte order of their paths
  std::optional<std::string> shard;  // "K/N"
  // Stopped by the user: `files` holds only the files that were done, of
  // `filesFound`.
  bool interrupted = false;
  size_t filesFound = 0;
};

Message makeMessage(const std::string& code, std::string text);
host::Json messageJson(const Message& message);
host::Json fileJson(const FileReport& file);
host::Json reportJson(const Report& report);

// One of the outcomes a run gives a file: ok, failed, crashed, timeout, leaked.
bool knownOutcome(const std::string& outcome);
// The report of one JSON document as reportJson prints it (each file once,
// each with a known outcome); false with what is wrong otherwise.
bool readReport(const std::string& text, Report& report, std::string& problem);
// One file entry as fileJson prints it (a worker answers in this form).
bool readFileReport(const std::string& text, FileReport& file, std::string& problem);

// The readable report: files with errors first, then those with warnings,
// then the rest; the summary last.
std::string readableReport(const Report& report);

// Whether a message of `failOn` (or graver) is in the report.
bool reportFails(const Report& report, Severity failOn);

}  // namespace pbrhost::check
