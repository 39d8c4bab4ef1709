#include "files/OutputFolder.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <sstream>
#include <system_error>

#include "core/DiskPaths.h"
#include "files/PathText.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#endif

namespace host {

namespace {

// ---------------------------------------------------------------- this process and others

struct Process {
  unsigned long pid = 0;
  std::string started;  // when it started, as the system tells it (empty: unknown)
  std::string machine;
};

#ifdef _WIN32
std::string startOf(HANDLE process) {
  FILETIME created, exited, kernel, user;
  if (!GetProcessTimes(process, &created, &exited, &kernel, &user)) return {};
  const unsigned long long ticks = (static_cast<unsigned long long>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
  return std::to_string(ticks);
}

std::string machineName() {
  wchar_t name[MAX_COMPUTERNAME_LENGTH + 1];
  DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
  if (!GetComputerNameW(name, &size)) return "?";
  std::string out;
  for (DWORD i = 0; i < size; ++i) out += name[i] < 128 ? static_cast<char>(name[i]) : '?';
  return out;
}

Process thisProcess() { return {GetCurrentProcessId(), startOf(GetCurrentProcess()), machineName()}; }

// Whether the process of a lock made on this machine still runs.
bool stillRuns(const Process& p) {
  HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(p.pid));
  if (!h) return GetLastError() == ERROR_ACCESS_DENIED;  // there, but not ours to look at
  DWORD code = 0;
  const bool running = GetExitCodeProcess(h, &code) && code == STILL_ACTIVE;
  const std::string started = startOf(h);
  CloseHandle(h);
  // The same number taken by a later process is another run.
  return running && (p.started.empty() || started.empty() || started == p.started);
}
#else
// Field 22 of /proc/PID/stat: the start in clock ticks after boot.
std::string startOf(unsigned long pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t close = text.rfind(')');
  if (close == std::string::npos) return {};
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  for (int i = 3; i <= 22 && fields >> field; ++i)
    if (i == 22) return field;
  return {};
}

std::string machineName() {
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0) return "?";
  return name;
}

Process thisProcess() {
  const unsigned long pid = static_cast<unsigned long>(getpid());
  return {pid, startOf(pid), machineName()};
}

bool stillRuns(const Process& p) {
  if (p.pid == 0 || (kill(static_cast<pid_t>(p.pid), 0) != 0 && errno == ESRCH)) return false;
  const std::string started = startOf(p.pid);
  return p.started.empty() || started.empty() || started == p.started;
}
#endif

// ---------------------------------------------------------------- the lock

struct Lock {
  Process holder;
  std::string command;
  bool readable = false;
};

std::string lockText(const Process& p, const std::string& command) {
  return "pid " + std::to_string(p.pid) + "\nstarted " + p.started + "\nmachine " + p.machine + "\ncommand " +
         command + "\n";
}

std::string readWhole(const std::string& path) {
  std::string text;
  std::FILE* f = disk::openFile(path, "rb");
  if (!f) return text;
  char buffer[512];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0 && text.size() < 65536;) text.append(buffer, n);
  std::fclose(f);
  return text;
}

Lock parseLock(const std::string& text) {
  Lock lock;
  std::istringstream lines(text);
  bool pid = false;
  for (std::string line; std::getline(lines, line);) {
    const size_t space = line.find(' ');
    const std::string key = line.substr(0, space);
    const std::string value = space == std::string::npos ? std::string() : line.substr(space + 1);
    if (key == "pid") {
      try {
        lock.holder.pid = std::stoul(value);
        pid = true;
      } catch (...) {
      }
    } else if (key == "started") {
      lock.holder.started = value;
    } else if (key == "machine") {
      lock.holder.machine = value;
    } else if (key == "command") {
      lock.command = value;
    }
  }
  lock.readable = pid && !lock.holder.machine.empty();
  return lock;
}

bool writeNewFile(const std::string& path, const std::string& text, std::error_code& error) {
  std::FILE* f = disk::createNewFile(path, error);
  if (!f) return false;
  const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  if (std::fclose(f) != 0 || !written) {
    disk::removeEntry(path, error);
    error = std::make_error_code(std::errc::io_error);
    return false;
  }
  return true;
}

std::string describeHolder(const Lock& lock) {
  if (!lock.readable) return "another run";
  return "another pbr-host run (" + (lock.command.empty() ? std::string() : lock.command + ", ") + "process " +
         std::to_string(lock.holder.pid) + " on " + lock.holder.machine + ")";
}

// ---------------------------------------------------------------- names

// A manifest name that stays inside the folder.
bool safeName(const std::string& name) {
  if (name.empty() || name[0] == '/' || name.find('\\') != std::string::npos || name.find(':') != std::string::npos)
    return false;
  std::istringstream segments(name);
  for (std::string segment; std::getline(segments, segment, '/');)
    if (segment.empty() || segment == "." || segment == "..") return false;
  return name.find("//") == std::string::npos;
}

std::string firstSegment(const std::string& name) { return name.substr(0, name.find('/')); }

// Whether `inner` is `outer` or lies below it: by identity of the folders
// on the way up from `inner` (links and other spellings count), and by text.
bool liesIn(const std::string& inner, const std::string& outer) {
  std::error_code error;
  const disk::Status top = disk::status(outer, error);
  const std::string o = normalPath(outer);
  std::string at = normalPath(inner);
  if (at == o || (at.size() > o.size() && at.compare(0, o.size(), o) == 0 && (o.back() == '/' || at[o.size()] == '/')))
    return true;
  if (top.kind != disk::Kind::Folder) return false;
  for (;;) {
    const disk::Status here = disk::status(at, error);
    if (here.kind == disk::Kind::Folder && here.volume == top.volume && here.index == top.index) return true;
    const size_t slash = at.find_last_of('/');
    if (slash == std::string::npos || slash == 0 || at.size() <= 1) return false;
    const std::string up = at.substr(0, slash);
    if (up.size() == 2 && up[1] == ':') return false;  // "C:": the drive's root was seen as "C:/"
    at = up;
  }
}

// Removes what `name` (relative to `base`) stands for: a file, or a
// folder an earlier run wrote with a manifest of its own.
void removeWritten(const std::string& base, const std::string& name, const std::string& manifestName, int depth) {
  std::error_code error;
  const std::string path = base + name;
  if (name.back() == '/') {
    if (depth > 8) return;
    const std::string folder = path;
    const std::vector<std::string> inner = readManifest(folder + manifestName);
    for (const std::string& n : inner) removeWritten(folder, n, manifestName, depth + 1);
    // Folders that run made on the way (an export's "textures/") go when
    // empty, as at the top.
    for (const std::string& n : inner) {
      const size_t slash = n.find('/');
      if (slash != std::string::npos && slash + 1 < n.size()) disk::removeEntry(folder + n.substr(0, slash), error);
    }
    disk::removeEntry(folder + manifestName, error);
    disk::removeEntry(folder + OutputFolder::kLockName, error);  // the lock of a run that died
    disk::removeEntry(folder.substr(0, folder.size() - 1), error);  // only when empty
    return;
  }
  // Only a plain file: what a link points at is not the run's.
  const disk::Status s = disk::status(path, error, false);
  if (s.kind == disk::Kind::File) disk::removeEntry(path, error);
}

}  // namespace

std::vector<std::string> readManifest(const std::string& path) {
  std::vector<std::string> names;
  std::istringstream lines(readWhole(path));
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (safeName(line.back() == '/' ? line.substr(0, line.size() - 1) : line)) names.push_back(line);
  }
  return names;
}

std::unique_ptr<OutputFolder> OutputFolder::take(const std::string& folder, const OutputFolderRules& rules,
                                                 OutputRefusal& refusal, std::string& problem) {
  refusal = OutputRefusal::None;
  const std::string normal = normalPath(folder);
  for (const std::string& input : rules.readFolders)
    if (liesIn(normal, input)) {
      refusal = OutputRefusal::InsideInput;
      problem = "lies in " + input + ", which this run reads; the " + rules.what +
                " would be taken for part of it: choose a folder outside it";
      return nullptr;
    }

  std::error_code error;
  const disk::Status there = disk::status(normal, error);
  if (there.kind != disk::Kind::Folder) {
    if (there.kind != disk::Kind::Missing) {
      refusal = OutputRefusal::NotAFolder;
      problem = "is not a folder";
      return nullptr;
    }
    if (!disk::makeFolders(normal, error)) {
      refusal = OutputRefusal::NotAFolder;
      problem = "cannot make the folder: " + error.message();
      return nullptr;
    }
  }
  const std::string base = normal.back() == '/' ? normal : normal + "/";
  std::unique_ptr<OutputFolder> guard(new OutputFolder(base, rules));

  // The lock: made new, or taken over from a run that has ended.
  const Process me = thisProcess();
  const std::string lockPath = base + kLockName;
  const std::string mine = lockText(me, rules.command);
  for (int attempt = 0; !guard->fLocked; ++attempt) {
    if (writeNewFile(lockPath, mine, error)) {
      guard->fLocked = true;
      break;
    }
    if (error != std::errc::file_exists) {
      refusal = OutputRefusal::CannotWrite;
      problem = "cannot be written (" + error.message() + ")";
      return nullptr;
    }
    const std::string text = readWhole(lockPath);
    const Lock held = parseLock(text);
    const bool here = held.readable && held.holder.machine == me.machine;
    if (attempt >= 2 || !here || stillRuns(held.holder)) {
      refusal = OutputRefusal::Busy;
      problem = describeHolder(held) + " is writing it" +
                (here ? std::string() : "; if that run has ended, remove " + lockPath);
      return nullptr;
    }
    // The run that left it has ended. Of two runs that find it so, the one
    // that removes it makes the next lock; the other finds that one held.
    if (readWhole(lockPath) == text) disk::removeEntry(lockPath, error);
  }

  // Nothing in it but what an earlier run of this kind wrote.
  guard->fEarlier = readManifest(base + rules.manifestName);
  std::set<std::string> known{kLockName, rules.manifestName};
  for (const std::string& name : guard->fEarlier) known.insert(firstSegment(name));
  std::vector<std::string> entries;
  if (!disk::listFolder(normal, entries, error)) {
    refusal = OutputRefusal::NotAFolder;
    problem = "cannot be read (" + error.message() + ")";
    return nullptr;
  }
  std::sort(entries.begin(), entries.end());
  std::vector<std::string> foreign;
  for (const std::string& name : entries)
    if (!known.count(name) && name.rfind(".pbr-host-", 0) != 0) foreign.push_back(name);
  if (!foreign.empty()) {
    refusal = OutputRefusal::Foreign;
    problem = "holds files that no earlier " + rules.what + " wrote (" + foreign.front() +
              (foreign.size() > 1 ? " and " + std::to_string(foreign.size() - 1) + " more" : std::string()) +
              "): choose an empty folder, or one an earlier " + rules.what + " wrote";
    return nullptr;
  }
  return guard;
}

OutputFolder::~OutputFolder() {
  if (!fLocked) return;
  std::error_code ignored;
  disk::removeEntry(fBase + kLockName, ignored);
}

bool OutputFolder::replaceEarlierRun(const std::vector<std::string>& names, std::string& problem) {
  for (const std::string& name : fEarlier) removeWritten(fBase, name, fRules.manifestName, 0);
  // Folders the earlier run made on the way (check's "files/") go when empty.
  std::error_code error;
  for (const std::string& name : fEarlier) {
    const size_t slash = name.find('/');
    if (slash != std::string::npos && slash + 1 < name.size()) disk::removeEntry(fBase + name.substr(0, slash), error);
  }
  fEarlier.clear();
  std::string text;
  for (const std::string& name : names) text += name + "\n";
  const std::string path = fBase + fRules.manifestName;
  std::FILE* f = disk::openFile(path, "wb");
  const bool written = f && std::fwrite(text.data(), 1, text.size(), f) == text.size();
  if (!f || std::fclose(f) != 0 || !written) {
    problem = "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace host
