/*
 * Turns the results of checked files into a JSON report or a readable one, and reads the JSON back
 * into the same structures. The table of codes decides the severity of every message, for the
 * writers, the reader and the verdict alike. Both forms of the report take their totals from one
 * summary, which is computed from the files each time and not read back. Reading goes from text to
 * a picojson tree and then through a Reader that checks each field and keeps the first problem.
 * Keys, codes and outcomes therefore have to change on the writing and the reading side together.
 */
#include "report/CheckReport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>

#include "input/JsonText.h"

namespace pbrhost::check {

namespace {
using host::Json;

// Every code, in the order the summary counts them.
const std::vector<MessageCode> kCodes = {
    {"UNREADABLE", Severity::Error, "the file cannot be opened or read"},
    {"NOT_JSON", Severity::Error, "not JSON (syntax, nesting, number range)"},
    {"NOT_AN_OBJECT", Severity::Error, "the top level is not a JSON object"},
    {"BAD_SHAPE", Severity::Error, "material data of the wrong shape"},
    {"IMPORT_FAILED", Severity::Error, "any other failure status of the import"},
    {"CRASHED", Severity::Error, "the worker ended abnormally (signal, exception)"},
    {"TIMEOUT", Severity::Error, "the import ran past --timeout"},
    {"MEMORY_LIMIT", Severity::Error, "the import needed more than --max-memory"},
    {"LEAKED", Severity::Error, "a host object leaked at teardown"},
    {"NO_MATERIALS", Severity::Warning, "no material the import reads"},
    {"BYTE_ORDER_MARK", Severity::Warning, "the file starts with a UTF-8 byte-order mark (skipped)"},
    {"UNKNOWN_CHANNEL", Severity::Warning, "a channel id the import does not read, near one it does"},
    {"MISSING_TEXTURE", Severity::Warning, "an image was not found (one per path)"},
    {"UNDECODABLE_TEXTURE", Severity::Warning, "an image cannot be decoded (--preview)"},
};

// An empty value is written as null and its key is kept, because the Reader accepts null for these
// fields but refuses a missing key.
Json optionalText(const std::optional<std::string>& text) { return text ? Json::string(*text) : Json::null(); }
Json optionalInteger(const std::optional<long long>& n) { return n ? Json::integer(*n) : Json::null(); }

Json stringList(const std::vector<std::string>& list) {
  Json out = Json::array();
  for (const std::string& s : list) out.push(Json::string(s));
  return out;
}

// A code that is not in the table counts as an error, so a misspelt or new one fails the file
// instead of slipping by.
Severity severityOf(const std::string& code) {
  const MessageCode* entry = findCode(code);
  return entry ? entry->severity : Severity::Error;
}

// Judged by the messages and not by `outcome`: a file whose outcome is "ok" still fails if it
// holds one error, and a file without messages never does.
bool isFailed(const FileReport& file) {
  return std::any_of(file.messages.begin(), file.messages.end(),
                     [](const Message& m) { return severityOf(m.code) == Severity::Error; });
}

// Computes everything from report.files in one pass. The order of the `set` calls matters, since
// readableReport prints its closing sections in the order of the members.
Json summaryJson(const Report& report) {
  std::map<std::string, long long> outcomes;
  std::vector<long long> codeCounts(kCodes.size(), 0);
  std::map<std::string, long long> missing;
  long long masters = 0, errors = 0, warnings = 0;
  Json failedFiles = Json::array();
  for (const FileReport& file : report.files) {
    ++outcomes[file.outcome];
    masters += file.masterShaders;
    for (const Message& m : file.messages) {
      // `codeCounts` runs parallel to kCodes. A code outside the table raises the error total
      // below but appears under no code.
      for (size_t i = 0; i < kCodes.size(); ++i)
        if (m.code == kCodes[i].name) ++codeCounts[i];
      ++(severityOf(m.code) == Severity::Error ? errors : warnings);
    }
    // Adds one for each place in a file's list, so the sum is a number of files as long as a list
    // names a path once.
    for (const std::string& path : file.missingTextures) ++missing[path];
    if (isFailed(file)) failedFiles.push(Json::string(file.path));
  }
  Json summary = Json::object();
  summary.set("files", Json::integer(static_cast<long long>(report.files.size())));
  // Looking up an outcome that no file had creates it with 0, so all five keys are always present.
  for (const char* outcome : {"ok", "failed", "crashed", "timeout", "leaked"})
    summary.set(outcome, Json::integer(outcomes[outcome]));
  summary.set("masterShaders", Json::integer(masters));
  summary.set("errors", Json::integer(errors));
  summary.set("warnings", Json::integer(warnings));
  Json codes = Json::object();
  for (size_t i = 0; i < kCodes.size(); ++i)
    if (codeCounts[i]) codes.set(kCodes[i].name, Json::integer(codeCounts[i]));
  summary.set("codes", std::move(codes));
  summary.set("failedFiles", std::move(failedFiles));
  // The map hands the paths over in byte order, and the stable sort keeps that order among equal
  // counts: a 1, b 3, c 1 becomes b, a, c. The output is thus the same whatever the order of the
  // files.
  std::vector<std::pair<std::string, long long>> byFiles(missing.begin(), missing.end());
  std::stable_sort(byFiles.begin(), byFiles.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  Json textures = Json::array();
  for (const auto& [path, files] : byFiles) {
    Json entry = Json::object();
    // "path" has to stay the first member and "files" the second: readableReport fetches them by
    // position.
    entry.set("path", Json::string(path));
    entry.set("files", Json::integer(files));
    textures.push(std::move(entry));
  }
  summary.set("missingTextures", std::move(textures));
  return summary;
}

// Reading back what the writers above print.
using picojson::value;

// Null both when `v` is not an object and when the key is absent. The pointer leads into `v` and
// lasts only as long as it does.
const value* member(const value& v, const char* key) {
  if (!v.is<picojson::object>()) return nullptr;
  const auto& o = v.get<picojson::object>();
  const auto it = o.find(key);
  return it == o.end() ? nullptr : &it->second;
}

// Each method returns false (or null) on the first value that does not fit, and callers pass that
// on at once. What was read up to then stays in the output, so after a failure the output must not
// be used. One Reader serves one document, since `problem` is not reset.
struct Reader {
  std::string problem;

  bool fail(const std::string& what) {
    // The first problem is kept: it names the innermost cause, and a later failure must not
    // replace it.
    if (problem.empty()) problem = what;
    return false;
  }
  bool text(const value& v, const char* key, std::string& out) {
    const value* m = member(v, key);
    if (!m || !m->is<std::string>()) return fail(std::string("\"") + key + "\" is not a string");
    // As printed: what is ordered by its bytes is ordered as it reads back.
    out = host::validUtf8(m->get<std::string>());
    return true;
  }
  // Null leaves `out` as it was, so it has to come in empty. A missing key falls through to
  // `text`, which reports it.
  bool optionalText(const value& v, const char* key, std::optional<std::string>& out) {
    const value* m = member(v, key);
    if (m && m->is<picojson::null>()) return true;
    std::string s;
    if (!text(v, key, s)) return false;
    out = s;
    return true;
  }
  bool number(const value& v, const char* key, double& out) {
    const value* m = member(v, key);
    if (!m || !m->is<double>()) return fail(std::string("\"") + key + "\" is not a number");
    out = m->get<double>();
    return true;
  }
  bool integer(const value& v, const char* key, long long& out) {
    double x = 0;
    if (!number(v, key, x)) return false;
    // Below 9e15, which is less than 2^53, a double holds every whole number exactly, so the cast
    // loses nothing. 3.0 passes and 2.5 does not; negative numbers pass here and are refused by
    // `file` where they make no sense.
    if (x != std::floor(x) || std::fabs(x) > 9e15) return fail(std::string("\"") + key + "\" is not a whole number");
    out = static_cast<long long>(x);
    return true;
  }
  bool optionalInteger(const value& v, const char* key, std::optional<long long>& out) {
    const value* m = member(v, key);
    if (m && m->is<picojson::null>()) return true;
    long long n = 0;
    if (!integer(v, key, n)) return false;
    out = n;
    return true;
  }
  const picojson::array* array(const value& v, const char* key) {
    const value* m = member(v, key);
    if (!m || !m->is<picojson::array>()) {
      fail(std::string("\"") + key + "\" is not an array");
      return nullptr;
    }
    return &m->get<picojson::array>();
  }

  // The severity is not stored, because it follows from the code; it is only compared with the
  // table. A "CRASHED" marked "warning" is refused, as is a code the table does not know.
  bool message(const value& v, Message& out) {
    std::string severity;
    if (!text(v, "code", out.code) || !text(v, "severity", severity) || !text(v, "message", out.message) ||
        !optionalText(v, "material", out.material) || !optionalInteger(v, "line", out.line) ||
        !optionalInteger(v, "column", out.column))
      return false;
    const MessageCode* code = findCode(out.code);
    if (!code) return fail("unknown message code \"" + out.code + "\"");
    if (severity != severityName(code->severity)) return fail("\"" + out.code + "\" is not of severity " + severity);
    return true;
  }

  bool file(const value& v, FileReport& out) {
    if (!v.is<picojson::object>()) return fail("a file entry is not an object");
    if (!text(v, "path", out.path) || !text(v, "outcome", out.outcome) || !optionalText(v, "status", out.status) ||
        !optionalText(v, "reason", out.reason) || !integer(v, "masterShaders", out.masterShaders) ||
        !number(v, "seconds", out.seconds) || !integer(v, "peakMemoryKB", out.peakMemoryKB))
      return false;
    // Written as a negated range so that a NaN, for which both comparisons are false, is refused
    // too.
    if (!(out.seconds >= 0 && out.seconds <= 1e9) || out.masterShaders < 0 || out.peakMemoryKB < 0)
      return fail("\"" + out.path + "\": a time or a count out of range");
    if (!knownOutcome(out.outcome))
      return fail("\"" + out.path + "\": the outcome \"" + out.outcome +
                  "\" is none of ok, failed, crashed, timeout, leaked");
    // Both arrays are fetched before either is tested; if both are wrong, `fail` keeps the
    // complaint about the first.
    const picojson::array* missing = array(v, "missingTextures");
    const picojson::array* messages = array(v, "messages");
    if (!missing || !messages) return false;
    for (const value& path : *missing) {
      if (!path.is<std::string>()) return fail("\"missingTextures\" holds a value that is not a string");
      out.missingTextures.push_back(host::validUtf8(path.get<std::string>()));
    }
    for (const value& m : *messages) {
      // The entry is added first and filled in place, so a message that fails stays behind half
      // read.
      out.messages.emplace_back();
      if (!message(m, out.messages.back())) return false;
    }
    return true;
  }
};

// On failure the byte offset of the problem is turned into a line and column of `text` for the
// reader of the error.
bool parse(const std::string& text, value& out, std::string& problem) {
  const JsonProblem p = readJsonText(text.data(), text.data() + text.size(), &out);
  if (p.kind == JsonProblem::Kind::None) return true;
  problem = "not JSON: " + p.what() + " at " + lineAndColumn(text, p.offset);
  return false;
}

// The longest time that Reader::file lets in, 1e9, prints as "1000000000.00 s", well within the
// buffer.
std::string seconds(double s) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.2f s", s);
  return buffer;
}

// "1 file", "2 files".
std::string counted(long long n, const std::string& one, const std::string& many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}
// For counts that readableReport has already fetched from the summary as text.
std::string counted(const std::string& n, const std::string& one, const std::string& many) {
  return n + " " + (n == "1" ? one : many);
}

// A text shorter than `start` compares as different, so no length test is needed before it.
bool startsWith(const std::string& text, const std::string& start) { return text.compare(0, start.size(), start) == 0; }

// `text` in lines of at most 80 columns (bytes; a word longer than that
// stands alone), the first behind `first`, the others behind `indent`.
void printWrapped(std::ostream& out, const std::string& first, const std::string& text, const std::string& indent) {
  constexpr size_t kWidth = 80;
  std::string line = first;
  size_t words = 0;  // on the line
  for (size_t at = 0; at < text.size();) {
    // Without a further space, find gives npos and min turns it into the end of the text; `at`
    // then moves past the end and the loop stops.
    const size_t end = std::min(text.find(' ', at), text.size());
    const std::string word = text.substr(at, end - at);
    // The 1 is the space before the word: on a line of 70, a word of 9 makes 80 and stays, one of
    // 10 moves down. The first part of the test keeps an overlong first word beside a short head,
    // where breaking would gain nothing.
    if ((words > 0 || line.size() > indent.size()) && line.size() + 1 + word.size() > kWidth) {
      out << line << "\n";
      line = indent + word;
    } else {
      line += (line.empty() ? "" : " ") + word;
    }
    ++words;
    at = end + 1;
  }
  // Reached for an empty text as well, so the head is printed even when nothing follows it.
  out << line << "\n";
}

// A message under its file's line: without what the line and its header
// say already (the file's path, its material, the place in the text).
std::string withoutSubject(const FileReport& file, const Message& m) {
  std::string text = m.message;
  // The path goes first, because the tests after it look at the start of what is left. The 2 is
  // the colon and the space.
  if (startsWith(text, file.path + ": ")) text.erase(0, file.path.size() + 2);
  // The 13 removed besides the name are the 10 characters of `material "` and the 3 of `": `; the
  // count has to follow the wording.
  if (m.material && startsWith(text, "material \"" + *m.material + "\": "))
    text.erase(0, m.material->size() + 13);
  if (m.code == "NOT_JSON" && startsWith(text, "not JSON: ")) text.erase(0, 10);
  for (const char* said : {": texture file not found", ": the image cannot be decoded"}) {
    const std::string end = said;
    // The text must be longer than the ending, so a message made of nothing else is not emptied.
    if (text.size() > end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0)
      text.erase(text.size() - end.size());
  }
  if (m.line) {
    // Must match the wording of the place in the message exactly, or it is shown twice:
    // printMessages puts the same words into the head.
    const std::string place = " at line " + std::to_string(*m.line) + ", column " + std::to_string(m.column.value_or(0));
    if (text.size() >= place.size() && text.compare(text.size() - place.size(), place.size(), place) == 0)
      text.erase(text.size() - place.size());
  }
  return text;
}

// Errors before warnings.
void printMessages(std::ostream& out, const FileReport& file) {
  // Two passes over the messages, one per severity, keep their order within each. The pointers
  // lead into `file`, which outlives them.
  std::vector<const Message*> ordered;
  for (const Severity severity : {Severity::Error, Severity::Warning})
    for (const Message& m : file.messages)
      if (severityOf(m.code) == severity) ordered.push_back(&m);
  for (const Message* message : ordered) {
    const Message& m = *message;
    std::string head = "  " + std::string(severityName(severityOf(m.code))) + " " + m.code;
    if (m.material) head += " (material " + *m.material + ")";
    if (m.line) head += " at line " + std::to_string(*m.line) + ", column " + std::to_string(m.column.value_or(0));
    printWrapped(out, head + ":", withoutSubject(file, m), "      ");
  }
}

}  // namespace

const std::vector<MessageCode>& messageCodes() { return kCodes; }

// Null for an unknown name. Otherwise the pointer leads into the constant table, so callers may
// keep it and must not free it.
const MessageCode* findCode(const std::string& name) {
  for (const MessageCode& c : kCodes)
    if (name == c.name) return &c;
  return nullptr;
}

const char* severityName(Severity severity) { return severity == Severity::Error ? "error" : "warning"; }

// Leaves the material, line and column empty; a caller that knows them sets them afterwards.
Message makeMessage(const std::string& code, std::string text) {
  Message m;
  m.code = code;
  m.message = std::move(text);
  return m;
}

// Reader::message reads these same keys and needs all six present. The severity is looked up from
// the code, which is what lets the reader check it.
Json messageJson(const Message& m) {
  Json out = Json::object();
  out.set("code", Json::string(m.code));
  out.set("severity", Json::string(severityName(severityOf(m.code))));
  out.set("message", Json::string(m.message));
  out.set("material", optionalText(m.material));
  out.set("line", optionalInteger(m.line));
  out.set("column", optionalInteger(m.column));
  return out;
}

// The form that readFileReport reads back; reportJson uses it for each entry of "files".
Json fileJson(const FileReport& file) {
  Json out = Json::object();
  out.set("path", Json::string(file.path));
  out.set("outcome", Json::string(file.outcome));
  out.set("status", optionalText(file.status));
  out.set("reason", optionalText(file.reason));
  out.set("masterShaders", Json::integer(file.masterShaders));
  out.set("missingTextures", stringList(file.missingTextures));
  Json messages = Json::array();
  for (const Message& m : file.messages) messages.push(messageJson(m));
  out.set("messages", std::move(messages));
  // Milliseconds are all a reader of the report needs.
  out.set("seconds", Json::number(std::round(file.seconds * 1000) / 1000));
  out.set("peakMemoryKB", Json::integer(file.peakMemoryKB));
  return out;
}

// "shard", "interrupted" and "filesFound" are written only when they apply, so readReport takes
// their absence as the normal case.
Json reportJson(const Report& report) {
  Json out = Json::object();
  Json files = Json::array();
  for (const FileReport& file : report.files) files.push(fileJson(file));
  out.set("files", std::move(files));
  out.set("summary", summaryJson(report));
  if (report.shard) out.set("shard", Json::string(*report.shard));
  if (report.interrupted) {
    out.set("interrupted", Json::boolean(true));
    out.set("filesFound", Json::integer(static_cast<long long>(report.filesFound)));
  }
  return out;
}

// Expects a fresh `file`, since the lists are appended to. When it returns false, `problem` says
// why and `file` may be partly filled.
bool readFileReport(const std::string& text, FileReport& file, std::string& problem) {
  value v;
  if (!parse(text, v, problem)) return false;
  Reader reader;
  if (reader.file(v, file)) return true;
  problem = reader.problem;
  return false;
}

// The same five names are counted in summaryJson and spelled out in Reader::file's error text; a
// new outcome has to be added in all three.
bool knownOutcome(const std::string& outcome) {
  for (const char* known : {"ok", "failed", "crashed", "timeout", "leaked"})
    if (outcome == known) return true;
  return false;
}

// Expects an empty `report`, since entries are appended. On false, `problem` is set and the
// entries read so far remain.
bool readReport(const std::string& text, Report& report, std::string& problem) {
  value v;
  if (!parse(text, v, problem)) return false;
  Reader reader;
  const picojson::array* files = v.is<picojson::object>() ? reader.array(v, "files") : nullptr;
  // The summary only has to be there, as a sign of the right kind of document; its numbers are not
  // read.
  if (!files || !member(v, "summary")) {
    problem = "not the JSON report of pbr-host check";
    return false;
  }
  std::set<std::string> paths;
  for (const value& f : *files) {
    report.files.emplace_back();
    if (!reader.file(f, report.files.back())) {
      problem = reader.problem;
      return false;
    }
    // A run lists each file once: a second entry is a report pieced together.
    if (!paths.insert(report.files.back().path).second) {
      problem = "\"" + report.files.back().path + "\" is listed twice";
      return false;
    }
  }
  // May be absent, but if present it has to be a string: null is refused here, unlike in the
  // optional fields of a file.
  if (member(v, "shard")) {
    std::string shard;
    if (!reader.text(v, "shard", shard)) {
      problem = reader.problem;
      return false;
    }
    report.shard = shard;
  }
  const value* interrupted = member(v, "interrupted");
  report.interrupted = interrupted && interrupted->evaluate_as_boolean();
  report.filesFound = report.files.size();
  return true;
}

// An error fails the report whatever `failOn` says; with Severity::Warning any message at all
// does. A report without files or messages passes.
bool reportFails(const Report& report, Severity failOn) {
  for (const FileReport& file : report.files)
    for (const Message& m : file.messages)
      if (severityOf(m.code) == Severity::Error || failOn == Severity::Warning) return true;
  return false;
}

// Sorts the files into three groups, each in the order of the report: those with errors, those
// with only warnings and those without messages. Totals follow at the end, where they stay in view
// after a long list.
std::string readableReport(const Report& report) {
  std::ostringstream out;
  std::vector<const FileReport*> withErrors, withWarnings, clean;
  for (const FileReport& file : report.files)
    (isFailed(file) ? withErrors : file.messages.empty() ? clean : withWarnings).push_back(&file);
  for (const FileReport* file : withErrors) {
    out << file->outcome << "  " << file->path << "\n";
    printMessages(out, *file);
  }
  for (const FileReport* file : withWarnings) {
    out << "warnings  " << file->path << "  (" << counted(file->masterShaders, "master shader", "master shaders")
        << ")\n";
    printMessages(out, *file);
  }
  for (const FileReport* file : clean)
    out << "ok  " << file->path << "  (" << counted(file->masterShaders, "master shader", "master shaders") << ", "
        << seconds(file->seconds) << ")\n";

  // The totals are taken from the same summary that reportJson writes, so the two forms cannot
  // disagree.
  const Json summary = summaryJson(report);
  // Gives the number as text, which is why `counted` also has a form for strings. A key the
  // summary lacks reads as "0".
  auto count = [&](const char* key) {
    for (const auto& [k, v] : summary.members())
      if (k == key) return v.compact();
    return std::string("0");
  };
  out << "\n";
  if (report.interrupted)
    out << "interrupted: " << report.files.size() << " of " << report.filesFound << " files were checked\n";
  out << counted(count("files"), "file", "files") << (report.shard ? " (shard " + *report.shard + ")" : "") << ": "
      << count("ok") << " ok, " << count("failed") << " failed, " << count("crashed") << " crashed, "
      << count("timeout") << " timed out, " << count("leaked") << " leaked\n"
      << counted(count("masterShaders"), "master shader", "master shaders") << "; "
      << counted(count("errors"), "error", "errors") << ", " << counted(count("warnings"), "warning", "warnings") << "\n";
  // Follows the order of the summary: codes, files with errors, missing textures. Empty ones are
  // skipped, so no heading stands alone.
  for (const auto& [key, value] : summary.members()) {
    if (key == "failedFiles" && !value.elements().empty()) {
      out << "files with errors:\n";
      for (const Json& path : value.elements()) out << "  " << path.text() << "\n";
    } else if (key == "codes" && !value.members().empty()) {
      out << "messages by code:\n";
      for (const auto& [code, n] : value.members()) out << "  " << code << "  " << n.compact() << "\n";
    } else if (key == "missingTextures" && !value.elements().empty()) {
      out << "missing textures (" << value.elements().size() << " distinct, by the number of files that need each):\n";
      // Relies on summaryJson setting "path" first and "files" second: the count is printed before
      // the path.
      for (const Json& entry : value.elements())
        out << "  " << entry.members()[1].second.compact() << "  " << entry.members()[0].second.text() << "\n";
    }
  }
  // Done once on the whole text, because paths and messages may hold bytes that are not UTF-8.
  return host::validUtf8(out.str());
}

}  // namespace pbrhost::check
