// check: every scene file of a content library imported in worker
// processes of its own, one report for all; check --merge: the reports of
// shards joined into the report of the whole library.
#include <algorithm>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>

#include "check/CheckCommand.h"

#include "check/CheckPreview.h"
#include "check/TerminalWidth.h"
#include "check/WorkerPool.h"
#include "cli/CommandLine.h"
#include "cli/Messages.h"
#include "commands/Commands.h"
#include "core/DiskPaths.h"
#include "core/MachineMemory.h"
#include "core/ModuleLibrary.h"
#include "core/Utf8Paths.h"
#include "diagnosis/Diagnostics.h"
#include "output/ImportOutput.h"
#include "report/CheckReport.h"

namespace pbrhost {

namespace {
namespace fs = std::filesystem;
namespace ck = check;

struct Shard {
  size_t index = 0;
  size_t count = 1;
  std::string text() const { return std::to_string(index) + "/" + std::to_string(count); }
};

struct CheckOptions {
  std::vector<std::string> paths;  // scene files and folders, or with --merge the reports
  std::vector<std::string> contentFolders;
  unsigned jobs = 0;  // 0: one per core the process may use
  double timeoutSeconds = 60;
  std::optional<Shard> shard;
  ck::Severity failOn = ck::Severity::Error;
  bool merge = false;
  OutputOptions output;
};

bool allDigits(const std::string& s) {
  return !s.empty() && s.size() <= 9 && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

unsigned parseJobs(const std::string& text) {
  const std::optional<long> jobs = wholeNumberIn(text, 1, 4096);
  if (!jobs)
    throw UsageError{"--jobs: a whole number of worker processes from 1 to 4096 is expected, got \"" + text +
                     "\""};
  return static_cast<unsigned>(*jobs);
}

double parseTimeout(const std::string& text) {
  char* end = nullptr;
  const double s = std::strtod(text.c_str(), &end);
  if (text.empty() || *end != '\0' || !(s > 0) || s > 1e6)
    throw UsageError{"--timeout: a number of seconds greater than 0 is expected, got \"" + text + "\""};
  return s;
}

std::optional<Shard> readShard(const std::string& text) {
  const size_t slash = text.find('/');
  if (slash == std::string::npos || !allDigits(text.substr(0, slash)) || !allDigits(text.substr(slash + 1)))
    return std::nullopt;
  Shard shard{std::stoul(text.substr(0, slash)), std::stoul(text.substr(slash + 1))};
  if (shard.count == 0 || shard.index >= shard.count) return std::nullopt;
  return shard;
}

Shard parseShard(const std::string& text) {
  const std::optional<Shard> shard = readShard(text);
  if (!shard) throw UsageError{"--shard: K/N with 0 <= K < N is expected, got \"" + text + "\""};
  return *shard;
}

// Whether `name` matches `pattern`: "*" any run of characters, "?" one,
// "[...]" one of a set ("[!...]" one not in it), anything else itself.
bool matchesPattern(const char* pattern, const char* name) {
  for (; *pattern; ++pattern, ++name) {
    if (*pattern == '*') {
      for (const char* rest = name;; ++rest) {
        if (matchesPattern(pattern + 1, rest)) return true;
        if (!*rest) return false;
      }
    }
    if (!*name) return false;
    if (*pattern == '[') {
      const char* end = std::strchr(pattern + 1, ']');
      if (end) {
        const bool negated = pattern[1] == '!';
        bool in = false;
        for (const char* c = pattern + 1 + negated; c < end; ++c)
          if (c + 2 < end && c[1] == '-' ? (*name >= *c && *name <= c[2] && (c += 2)) : *c == *name) in = true;
        if (in == negated) return false;
        pattern = end;
        continue;
      }
    }
    if (*pattern != '?' && *pattern != *name) return false;
  }
  return !*name;
}

// --merge's REPORTs: a pattern in the file name ("shard-*.json") stands for
// the files it matches, in byte order, so that it works where no shell
// expands it; a file that exists is itself, whatever its name.
std::vector<std::string> expandedReports(const std::vector<std::string>& paths) {
  std::vector<std::string> reports;
  for (const std::string& path : paths) {
    const size_t slash = path.find_last_of(
#if defined(_WIN32)
        "/\\"
#else
        "/"
#endif
    );
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string name = path.substr(folder.size());
    std::error_code ec;
    if (name.find_first_of("*?[") == std::string::npos || fs::exists(host::fileSystemPath(path), ec)) {
      reports.push_back(path);
      continue;
    }
    std::vector<std::string> matched;
    for (fs::directory_iterator it(host::fileSystemPath(folder.empty() ? "." : folder), ec);
         !ec && it != fs::directory_iterator(); it.increment(ec)) {
      const std::string entry = host::utf8Text(it->path().filename());
      if (matchesPattern(name.c_str(), entry.c_str()) && !fs::is_directory(it->path(), ec)) matched.push_back(folder + entry);
    }
    if (matched.empty()) throw UsageError{"--merge: " + path + ": no file matches"};
    std::sort(matched.begin(), matched.end());
    reports.insert(reports.end(), matched.begin(), matched.end());
  }
  return reports;
}

CheckOptions parseOptions(const Args& args) {
  const ParsedArgs parsed = parseArguments(commandSpec(CommandId::Check), args);
  CheckOptions options;
  options.paths = parsed.operands;
  bool checkOption = false;  // an option that --merge does not take
  for (const auto& [name, value] : parsed.options) {
    if (name == "--json") {
      options.output.json = true;
    } else if (name == "--merge") {
      options.merge = true;
    } else if (name == "--fail-on") {
      if (value != "error" && value != "warning")
        throw UsageError{"--fail-on: error or warning is expected, got \"" + value + "\""};
      options.failOn = value == "error" ? ck::Severity::Error : ck::Severity::Warning;
    } else {
      checkOption = true;
      if (name == "--content")
        options.contentFolders.push_back(value);
      else if (name == "--jobs")
        options.jobs = parseJobs(value);
      else if (name == "--timeout")
        options.timeoutSeconds = parseTimeout(value);
      else if (name == "--shard")
        options.shard = parseShard(value);
      else
        takePreviewOption(name, value, options.output);
    }
  }
  if (options.merge && checkOption) throw UsageError{"--merge: takes only REPORT files, --json and --fail-on"};
  if (options.paths.empty())
    throw UsageError{options.merge ? "REPORT is missing (pbr-host check --merge REPORT...)"
                                   : "PATH is missing (pbr-host check PATH...)"};
  if (options.merge) options.paths = expandedReports(options.paths);
  if (!options.merge) {
    for (const std::string& folder : options.contentFolders)
      if (const std::string problem = pathProblem(folder, PathWanted::Folder); !problem.empty())
        throw UsageError{"--content " + folder + ": " + problem};
    preparePreview(options.output, "check");
  }
  return options;
}

// The scene files under the PATHs.
struct Library {
  std::vector<std::string> files;  // in byte order, each once
  size_t searchProblems = 0;
};

bool isSceneName(const std::string& name) {
  return name.size() > 4 && host::lowerAscii(name.substr(name.size() - 4)) == ".qmx";
}

// FOLDER/NAME; on Windows with "\\" when FOLDER is written with it.
std::string joined(const std::string& folder, const std::string& name) {
  if (!folder.empty() && (folder.back() == '/' || folder.back() == '\\')) return folder + name;
#if defined(_WIN32)
  if (folder.find('\\') != std::string::npos) return folder + "\\" + name;
#endif
  return folder + "/" + name;
}

// The identity of a file or folder: its device and inode (on Windows its
// volume and file index), or the path itself for a link that leads nowhere.
std::string identity(const std::string& path, const host::disk::Status& s) {
  if (s.kind == host::disk::Kind::Missing) return "path " + host::normalPath(path);
  return std::to_string(s.volume) + ":" + std::to_string(s.index);
}

// The scene files below `shown`, a folder. A folder that cannot be listed,
// or an entry whose kind cannot be told, is said on stderr and counted: the
// run then fails, and no file goes missing from the report unsaid.
void search(const std::string& shown, std::set<std::string>& foldersSeen, std::vector<std::string>& found,
            size_t& problems) {
  std::vector<std::string> names;
  std::error_code error;
  if (!host::disk::listFolder(host::normalPath(shown), names, error)) {
    warn("check: " + shown + ": cannot be searched (" + error.message() + ")");
    ++problems;
    return;
  }
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    const std::string path = joined(shown, name);
    const host::disk::Status s = host::disk::status(host::normalPath(path), error);
    if (error) {
      warn("check: " + path + ": cannot be searched (" + error.message() + ")");
      ++problems;
      continue;
    }
    if (s.kind == host::disk::Kind::Folder) {
      // A folder reached again, through a link or a loop (a link to one of
      // its own ancestors among them), is searched once.
      if (foldersSeen.insert(identity(path, s)).second) search(path, foldersSeen, found, problems);
    } else if (isSceneName(name)) {
      found.push_back(path);
    }
  }
}

Library findLibrary(const std::vector<std::string>& paths) {
  Library library;
  std::set<std::string> foldersSeen;
  std::vector<std::string> found;
  for (const std::string& path : paths) {
    std::error_code error;
    const host::disk::Status s = host::disk::status(host::normalPath(path), error);
    if (error) {
      warn("check: " + path + ": cannot be searched (" + error.message() + ")");
      ++library.searchProblems;
    } else if (s.kind == host::disk::Kind::Folder) {
      if (foldersSeen.insert(identity(path, s)).second) search(path, foldersSeen, found, library.searchProblems);
    } else if (s.kind != host::disk::Kind::Missing ||
               host::disk::status(host::normalPath(path), error, false).kind != host::disk::Kind::Missing) {
      found.push_back(path);  // a file named on the command line is checked whatever its name
    } else {
      throw UsageError{"" + path + ": no such file or folder"};
    }
  }
  std::sort(found.begin(), found.end());
  found.erase(std::unique(found.begin(), found.end()), found.end());
  // The same file under two paths (a link) is checked under the first.
  std::set<std::string> filesSeen;
  for (const std::string& path : found) {
    std::error_code error;
    const host::disk::Status s = host::disk::status(host::normalPath(path), error);
    if (filesSeen.insert(identity(path, s)).second) library.files.push_back(path);
  }
  return library;
}

// The first line of `text` that starts with "pbr-host: " (and holds
// `holding`), without that and the worker's command.
std::optional<std::string> firstDiagnostic(const std::string& text, const std::string& holding = "") {
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("pbr-host: ", 0) != 0 || line.find(holding) == std::string::npos) continue;
    // The worker's lines name its command, which is check's own business.
    const std::string worker = "pbr-host: check-worker: ";
    return line.substr(line.rfind(worker, 0) == 0 ? worker.size() : 10);
  }
  return std::nullopt;
}

std::string secondsText(double s) {
  std::ostringstream out;
  out << s;
  return out.str();
}

struct RunState {
  const CheckOptions& options;
  std::vector<ck::FileReport> done;
  std::optional<std::string> moduleProblem;
  size_t failing = 0;
  long long maxMemoryKB = 0;  // what a worker may hold (--max-memory)
};

// The report entry of one file from what became of its worker.
ck::FileReport fileReport(RunState& run, const std::string& path, ck::WorkerEnd& end) {
  using How = ck::WorkerEnd::How;
  ck::FileReport file;
  auto crashed = [&](const std::string& why) {
    file = ck::FileReport();
    file.path = path;
    file.outcome = "crashed";
    file.messages.push_back(ck::makeMessage("CRASHED", path + ": " + why));
    file.reason = file.messages.back().message;
  };
  if (end.how == How::NotStarted) {
    crashed("the worker could not be started: " + end.err);
  } else if (end.how == How::TimedOut) {
    file.path = path;
    file.outcome = "timeout";
    file.messages.push_back(ck::makeMessage("TIMEOUT", path + ": the import did not end within " +
                                                           secondsText(run.options.timeoutSeconds) +
                                                           " s (--timeout); its worker was stopped"));
    file.reason = file.messages.back().message;
  } else if (end.how == How::OverMemory) {
    file.path = path;
    file.outcome = "crashed";
    file.messages.push_back(ck::makeMessage(
        "MEMORY_LIMIT", path + ": the import needed more than " + std::to_string(run.maxMemoryKB / 1024) +
                            " MB (--max-memory); its worker was stopped"));
    file.reason = file.messages.back().message;
  } else if (end.how == How::Signalled) {
    const std::string name = ck::signalName(end.code);
    crashed("the import crashed its worker: signal " + std::to_string(end.code) +
            (name.empty() ? "" : " (" + name + ")"));
  } else if (end.how == How::Exception) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%08lX", end.code);
    crashed(std::string("the import crashed its worker: exception ") + code);
  } else if (end.code == kModuleLoad) {
    const std::string why = firstDiagnostic(end.err).value_or("the module could not be loaded");
    run.moduleProblem = why;
    crashed(why);
  } else if (end.code == kOk || end.code == kLeaked) {
    // The worker answers its file's entry on stdout.
    std::string problem;
    if (!ck::readFileReport(end.out, file, problem)) {
      crashed("the worker's answer cannot be read (" + problem + ")");
    } else {
      file.path = path;
      if (end.code == kLeaked) {
        const bool failed = file.outcome != "ok";
        file.outcome = "leaked";
        const std::string what = firstDiagnostic(end.err, "teardown: ").value_or("teardown found a leak");
        file.messages.push_back(ck::makeMessage("LEAKED", path + ": " + what));
        // The first error is the reason.
        if (!failed) file.reason = file.messages.back().message;
      }
    }
  } else if (end.code == kFailureStatus) {
    // The module raised an exception the host reported.
    file.path = path;
    file.outcome = "failed";
    const std::string why = firstDiagnostic(end.err).value_or("the import failed");
    file.messages.push_back(ck::makeMessage("IMPORT_FAILED", path + ": " + why));
    file.reason = file.messages.back().message;
  } else {
    const std::optional<std::string> said = firstDiagnostic(end.err);
    crashed("the worker ended with exit code " + std::to_string(end.code) + (said ? ": " + *said : ""));
  }
  file.seconds = end.seconds;
  // The worker's own figure when it answered; the system's otherwise.
  if (file.peakMemoryKB <= 0) file.peakMemoryKB = end.peakMemoryKB;
  return file;
}

class Progress {
 public:
  explicit Progress(size_t total) : fTotal(total), fShown(ck::stderrIsTerminal()), fStart(Clock::now()) {}
  // At most five times a second.
  void show(size_t done, size_t failing) {
    if (!fShown) return;
    const auto now = Clock::now();
    if (now - fLast < std::chrono::milliseconds(200)) return;
    fLast = now;
    const double elapsed = std::chrono::duration<double>(now - fStart).count();
    const double rate = elapsed > 0 ? static_cast<double>(done) / elapsed : 0;
    // The longest of these that fits the terminal (its last column left
    // free, so that the cursor does not wrap): a line wider than the
    // terminal would scroll it with every update.
    char full[160], counts[96], bare[48];
    std::snprintf(full, sizeof full, "check: %zu/%zu files, %zu failing, %.1f files/s, %.0f s left", done, fTotal,
                  failing, rate, rate > 0 ? static_cast<double>(fTotal - done) / rate : 0.0);
    std::snprintf(counts, sizeof counts, "check: %zu/%zu files, %zu failing", done, fTotal, failing);
    std::snprintf(bare, sizeof bare, "%zu/%zu", done, fTotal);
    const size_t room = ck::stderrColumns() > 1 ? ck::stderrColumns() - 1 : 1;
    std::string line = rate > 0 && std::strlen(full) <= room ? full : std::strlen(counts) <= room ? counts : bare;
    write(line.substr(0, room));
  }
  void clear() {
    if (fShown) write("");
  }

 private:
  using Clock = std::chrono::steady_clock;
  void write(const std::string& text) {
    std::string padded = text;
    if (padded.size() < fWidth) padded.append(fWidth - padded.size(), ' ');
    fWidth = text.size();
    std::cerr << "\r" << padded << (text.empty() ? "\r" : "") << std::flush;
  }
  size_t fTotal;
  bool fShown;
  Clock::time_point fStart, fLast;
  size_t fWidth = 0;
};

int printReport(const ck::Report& report, const CheckOptions& options) {
  if (options.output.json)
    std::cout << ck::reportJson(report).pretty() << "\n";
  else
    std::cout << ck::readableReport(report);
  std::cout.flush();
  return ck::reportFails(report, options.failOn) ? kFailureStatus : kOk;
}

std::string previewFolderOf(const std::string& root, size_t index) {
  char name[32];
  std::snprintf(name, sizeof name, "files/%04zu", index);
  return host::utf8Text(host::fileSystemPath(root) / name);
}

int runLibraryCheck(const std::string& modulePath, const CheckOptions& options) {
  const Library library = findLibrary(options.paths);
  if (library.files.empty())
    throw UsageError{"no scene file (.qmx) found under " + options.paths.front() +
                     (options.paths.size() > 1 ? " and the other PATHs" : "")};
  // The files of the shard, with their index in the whole library.
  std::vector<size_t> indices;
  for (size_t i = 0; i < library.files.size(); ++i)
    if (!options.shard || i % options.shard->count == options.shard->index) indices.push_back(i);

  // A module that cannot be loaded is said once, before any file, as the
  // other commands say it.
  {
    host::ModuleLibrary module;
    std::string error;
    if (!module.load(modulePath, error)) {
      const std::string missing = pathProblem(modulePath, PathWanted::File);
      warn("check: " + (missing.empty() ? error : "module " + modulePath + ": " + missing));
      return kModuleLoad;
    }
  }

  if (options.output.previewGuard) {
    // What an earlier check wrote into the folder goes (all of it, also the
    // folders of files this library no longer has); the manifest names what
    // this one writes, before it writes it.
    std::vector<std::string> names{"index.html"};
    char name[32];
    for (const size_t i : indices) {
      std::snprintf(name, sizeof name, "files/%04zu/", i);
      names.push_back(name);
    }
    std::string problem;
    if (!options.output.previewGuard->replaceEarlierRun(names, problem))
      throw UsageError{"--preview " + *options.output.previewFolder + ": " + problem};
  }

  if (options.output.exportGuard) {
    // The same for the export: one folder per file below DIR/files/.
    std::vector<std::string> names;
    char name[32];
    for (const size_t i : indices) {
      std::snprintf(name, sizeof name, "files/%04zu/", i);
      names.push_back(name);
    }
    std::string problem;
    if (!options.output.exportGuard->replaceEarlierRun(names, problem))
      throw UsageError{"--export " + *options.output.exportFolder + ": " + problem};
  }

  RunState run{options, {}, std::nullopt, 0};
  ck::PoolSettings settings;
  settings.executable = ck::executablePath();
  settings.jobs = options.jobs ? options.jobs : ck::coreCount();
  settings.timeoutSeconds = options.timeoutSeconds;
  settings.maxMemoryKB = (options.output.maxMemoryMB ? options.output.maxMemoryMB : host::machineMemoryKB() / 4 / 1024) * 1024;
  run.maxMemoryKB = settings.maxMemoryKB;
  Progress progress(indices.size());
  std::vector<std::string> rawAnswers(indices.size());

  const auto argumentsOf = [&](size_t job) {
    std::vector<std::string> a{"--module", modulePath, "check-worker", "--file", library.files[indices[job]]};
    for (const std::string& folder : options.contentFolders) {
      a.push_back("--content");
      a.push_back(folder);
    }
    if (options.output.previewFolder) {
      const OutputOptions& o = options.output;
      a.insert(a.end(), {"--preview", previewFolderOf(*o.previewFolder, indices[job]), "--size",
                         std::to_string(o.previewSize)});
      // The other preview options as given (the workers read the probe
      // themselves).
      if (o.environmentFile) a.insert(a.end(), {"--environment", *o.environmentFile});
      if (o.exposureGiven) {
        char ev[32];
        std::snprintf(ev, sizeof ev, "%.9g", static_cast<double>(o.exposure));
        a.insert(a.end(), {"--exposure", ev});
      }
      if (o.samples) a.insert(a.end(), {"--samples", std::to_string(o.samples)});
      if (o.reference) a.push_back("--reference");
      if (o.maxMemoryMB) a.insert(a.end(), {"--max-memory", std::to_string(o.maxMemoryMB)});
    }
    if (options.output.exportFolder) {
      // One export folder per scene file, as for previews.
      const OutputOptions& o = options.output;
      a.insert(a.end(), {"--export", previewFolderOf(*o.exportFolder, indices[job])});
      if (o.exportFormat) a.insert(a.end(), {"--export-format", *o.exportFormat});
      if (o.exportImages) a.insert(a.end(), {"--export-images", *o.exportImages});
    }
    return a;
  };
  const auto finished = [&](size_t job, ck::WorkerEnd& end) {
    run.done.push_back(fileReport(run, library.files[indices[job]], end));
    if (options.output.previewFolder) rawAnswers[job] = end.out;
    if (run.done.back().outcome != "ok") ++run.failing;
    progress.show(run.done.size(), run.failing);
  };
  const bool complete = ck::runWorkers(settings, indices.size(), argumentsOf, finished,
                                       [&] { progress.show(run.done.size(), run.failing); });
  progress.clear();

  ck::Report report;
  report.files = std::move(run.done);
  std::sort(report.files.begin(), report.files.end(),
            [](const ck::FileReport& a, const ck::FileReport& b) { return a.path < b.path; });
  if (options.shard) report.shard = options.shard->text();
  report.interrupted = !complete;
  report.filesFound = indices.size();

  std::optional<std::string> page;  // the library page, once written
  if (options.output.previewFolder) {
    std::vector<LibraryPreviewFile> pages;
    for (size_t job = 0; job < indices.size(); ++job) {
      const std::string& path = library.files[indices[job]];
      const auto it = std::lower_bound(report.files.begin(), report.files.end(), path,
                                       [](const ck::FileReport& f, const std::string& p) { return f.path < p; });
      if (it == report.files.end() || it->path != path) continue;
      pages.push_back(libraryPreviewFile(*it, rawAnswers[job]));
    }
    std::string problem;
    if (!writeLibraryPreview(*options.output.previewFolder, pages, problem)) warn("check: --preview: " + problem);
    else page = host::utf8Text(host::fileSystemPath(*options.output.previewFolder) / "index.html");
  }

  const int code = printReport(report, options);
  // The readable report ends with where its page is, as import-scene's does.
  if (page && !options.output.json) std::cout << "preview: " << *page << "\n" << std::flush;
  if (!complete) {
    warn("check: interrupted; the report holds the " + std::to_string(report.files.size()) + " of " +
         std::to_string(indices.size()) + " files that were checked");
    return 130;
  }
  if (run.moduleProblem) {
    warn("check: " + *run.moduleProblem);
    return kModuleLoad;
  }
  return library.searchProblems ? std::max(code, static_cast<int>(kFailureStatus)) : code;
}

int runMerge(const CheckOptions& options) {
  ck::Report merged;
  std::vector<std::string> sourceOf;  // by file of `merged`
  std::optional<size_t> shardCount;
  std::vector<std::string> shardSeen;
  for (const std::string& path : options.paths) {
    std::string text;
    // A folder, or anything else that is no file, is said as such.
    const std::string unread = readTextFile(path, text);
    if (!unread.empty()) throw UsageError{"--merge: " + path + ": " + unread};
    ck::Report report;
    std::string problem;
    if (!ck::readReport(text, report, problem)) throw UsageError{"--merge: " + path + ": " + problem};
    if (report.interrupted)
      throw UsageError{"--merge: " + path + ": the report of an interrupted run; check its shard again"};
    if (report.shard || shardCount) {
      const std::optional<Shard> shard = report.shard ? readShard(*report.shard) : std::nullopt;
      if (!shard || (shardCount && *shardCount != shard->count) || (!shardCount && merged.files.size()))
        throw UsageError{"--merge: " + path + ": not a shard of the same split as the reports before it"};
      shardCount = shard->count;
      if (shardSeen.empty()) shardSeen.resize(shard->count);
      if (!shardSeen[shard->index].empty())
        throw UsageError{"--merge: " + path + " and " + shardSeen[shard->index] + " are both shard " +
                         shard->text()};
      shardSeen[shard->index] = path;
    }
    for (ck::FileReport& file : report.files) {
      merged.files.push_back(std::move(file));
      sourceOf.push_back(path);
    }
  }
  std::vector<std::string> missing;
  for (size_t k = 0; k < shardSeen.size(); ++k)
    if (shardSeen[k].empty()) missing.push_back(Shard{k, *shardCount}.text());
  if (!missing.empty()) {
    std::string list;
    for (const std::string& s : missing) list += (list.empty() ? "" : ", ") + s;
    throw UsageError{"--merge: the reports of shard" + std::string(missing.size() > 1 ? "s " : " ") + list +
                     " are missing"};
  }
  std::vector<size_t> order(merged.files.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return merged.files[a].path < merged.files[b].path; });
  ck::Report report;
  for (size_t n = 0; n < order.size(); ++n) {
    // (the entry before was moved into the report: compare with that)
    if (n > 0 && merged.files[order[n]].path == report.files.back().path)
      throw UsageError{"--merge: " + merged.files[order[n]].path + " is in both " + sourceOf[order[n - 1]] +
                       " and " + sourceOf[order[n]]};
    report.files.push_back(std::move(merged.files[order[n]]));
  }
  report.filesFound = report.files.size();
  return printReport(report, options);
}

}  // namespace

int runCheck(const std::string& modulePath, const Args& args) {
  const CheckOptions options = parseOptions(args);
  return options.merge ? runMerge(options) : runLibraryCheck(modulePath, options);
}

}  // namespace pbrhost
