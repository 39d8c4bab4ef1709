#include "check/WorkerPool.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "core/ChildProcess.h"
#include "core/ModuleLibrary.h"
#include "core/UsableCores.h"
#include "core/Utf8Paths.h"

#if defined(_WIN32)
#include <io.h>
#include <windows.h>
// after windows.h, which it needs
#include <psapi.h>
#else
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

namespace pbrhost::check {

namespace {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string readText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A folder of the pool's own for the output of its workers: in memory
// (/dev/shm) on Linux unless TMPDIR names another place.
fs::path scratchBase() {
#if defined(__linux__)
  std::error_code ec;
  if (!std::getenv("TMPDIR") && fs::is_directory("/dev/shm", ec) && access("/dev/shm", W_OK | X_OK) == 0)
    return "/dev/shm";
#endif
  return fs::temp_directory_path();
}

fs::path makeScratchFolder() {
  const fs::path base = scratchBase();
#if defined(_WIN32)
  for (unsigned attempt = 0;; ++attempt) {
    const fs::path folder = base / ("pbr-host-check-" + std::to_string(GetCurrentProcessId()) + "-" +
                                    std::to_string(GetTickCount64()) + "-" + std::to_string(attempt));
    std::error_code ec;
    if (fs::create_directory(folder, ec)) return folder;
    if (attempt > 100) throw std::runtime_error("cannot make a temporary folder in " + base.string());
  }
#else
  std::string pattern = (base / "pbr-host-check-XXXXXX").string();
  if (!mkdtemp(pattern.data()))
    throw std::runtime_error("cannot make a temporary folder in " + base.string() + ": " + std::strerror(errno));
  return pattern;
#endif
}

struct Slot {
  bool busy = false;
  size_t job = 0;
  Clock::time_point start;
  bool timedOut = false;
  bool killed = false;  // by the pool: at the time limit, over memory, or on an interrupt
  bool overMemory = false;
  fs::path out, err;
#if defined(_WIN32)
  HANDLE process = nullptr;
#else
  pid_t pid = 0;
#endif
};

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

std::atomic<bool> gInterrupted{false};

#if defined(_WIN32)

void collect(Slot& slot, WorkerEnd& end) {
  DWORD code = 0;
  GetExitCodeProcess(slot.process, &code);
  PROCESS_MEMORY_COUNTERS memory{};
  if (GetProcessMemoryInfo(slot.process, &memory, sizeof memory))
    end.peakMemoryKB = static_cast<long long>(memory.PeakWorkingSetSize / 1024);
  CloseHandle(slot.process);
  slot.process = nullptr;
  end.code = code;
  end.how = slot.timedOut         ? WorkerEnd::How::TimedOut
            : slot.overMemory     ? WorkerEnd::How::OverMemory
            : code >= 0xC0000000u ? WorkerEnd::How::Exception
                                  : WorkerEnd::How::Exited;
}

void kill(Slot& slot) {
  slot.killed = true;
  TerminateProcess(slot.process, 1);
}

// The workers sit in a job object that ends them when the pool's handle to
// it closes: with the pool, however the pool's process ends.
class WorkerJob {
 public:
  WorkerJob() : fJob(CreateJobObjectW(nullptr, nullptr)) {
    if (!fJob) return;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    SetInformationJobObject(fJob, JobObjectExtendedLimitInformation, &limits, sizeof limits);
  }
  WorkerJob(const WorkerJob&) = delete;
  WorkerJob& operator=(const WorkerJob&) = delete;
  ~WorkerJob() {
    if (fJob) CloseHandle(fJob);
  }
  void add(HANDLE process) {
    if (fJob) AssignProcessToJobObject(fJob, process);
  }

 private:
  HANDLE fJob;
};

// Waits until a worker ends or `limit` passes; answers the slot of one that
// ended, or -1.
int waitForEnd(std::vector<Slot>& slots, std::chrono::milliseconds limit) {
  std::vector<HANDLE> handles;
  std::vector<int> index;
  for (size_t i = 0; i < slots.size(); ++i)
    if (slots[i].busy) {
      handles.push_back(slots[i].process);
      index.push_back(static_cast<int>(i));
    }
  if (handles.empty()) {
    Sleep(static_cast<DWORD>(limit.count()));
    return -1;
  }
  const DWORD r = WaitForMultipleObjects(static_cast<DWORD>(handles.size()), handles.data(), FALSE,
                                         static_cast<DWORD>(limit.count()));
  if (r >= WAIT_OBJECT_0 && r < WAIT_OBJECT_0 + handles.size()) return index[r - WAIT_OBJECT_0];
  return -1;
}

struct InterruptHandlers {
  InterruptHandlers() {
    gInterrupted = false;
    SetConsoleCtrlHandler(onConsoleBreak, TRUE);
  }
  ~InterruptHandlers() { SetConsoleCtrlHandler(onConsoleBreak, FALSE); }
  void drain() {}
  void adopt(HANDLE process) { fJob.add(process); }

 private:
  WorkerJob fJob;
};

constexpr unsigned kMostWorkers = MAXIMUM_WAIT_OBJECTS;

// What a running worker holds now: its private memory, in kilobytes.
long long memoryKB(const Slot& slot) {
  PROCESS_MEMORY_COUNTERS_EX memory{};
  if (!GetProcessMemoryInfo(slot.process, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory), sizeof memory))
    return 0;
  // (wine tells the working set, not always the private bytes)
  return static_cast<long long>(std::max(memory.PrivateUsage, memory.WorkingSetSize) / 1024);
}

#else

int gWakeUp[2] = {-1, -1};

void wake() {
  const int saved = errno;
  const char byte = 0;
  [[maybe_unused]] const ssize_t n = write(gWakeUp[1], &byte, 1);
  errno = saved;
}
void onChild(int) { wake(); }
void onInterrupt(int) {
  gInterrupted = true;
  wake();
}

// The signals that end the run as Ctrl-C does: the workers are stopped, the
// scratch folder removed and the files done reported (a closed terminal, a
// quit, a closed pipe among them).
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};

struct InterruptHandlers {
  struct sigaction oldChild {
  };
  struct sigaction oldEnding[sizeof kEndingSignals / sizeof kEndingSignals[0]] {};
  InterruptHandlers() {
    gInterrupted = false;
    if (pipe(gWakeUp) != 0) throw std::runtime_error(std::string("cannot make a pipe: ") + std::strerror(errno));
    for (int fd : gWakeUp) {
      fcntl(fd, F_SETFD, FD_CLOEXEC);
      fcntl(fd, F_SETFL, O_NONBLOCK);
    }
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART | SA_NOCLDSTOP;
    action.sa_handler = onChild;
    sigaction(SIGCHLD, &action, &oldChild);
    action.sa_flags = SA_RESTART;
    action.sa_handler = onInterrupt;
    for (size_t i = 0; i < sizeof kEndingSignals / sizeof kEndingSignals[0]; ++i)
      sigaction(kEndingSignals[i], &action, &oldEnding[i]);
    // A worker ends when the pool's process does, even by SIGKILL.
    const std::string pid = std::to_string(getpid());
    setenv(kParentVariable, pid.c_str(), 1);
  }
  ~InterruptHandlers() {
    sigaction(SIGCHLD, &oldChild, nullptr);
    for (size_t i = 0; i < sizeof kEndingSignals / sizeof kEndingSignals[0]; ++i)
      sigaction(kEndingSignals[i], &oldEnding[i], nullptr);
    unsetenv(kParentVariable);
    close(gWakeUp[0]);
    close(gWakeUp[1]);
  }
  void adopt(pid_t) {}
  void drain() {
    char buffer[256];
    while (read(gWakeUp[0], buffer, sizeof buffer) > 0) {
    }
  }
};

void record(Slot& slot, int status, const rusage& usage, WorkerEnd& end) {
  slot.pid = 0;
  end.peakMemoryKB = usage.ru_maxrss;  // kilobytes on Linux
  if (slot.timedOut) {
    end.how = WorkerEnd::How::TimedOut;
  } else if (slot.overMemory) {
    end.how = WorkerEnd::How::OverMemory;
  } else if (WIFSIGNALED(status)) {
    end.how = WorkerEnd::How::Signalled;
    end.code = static_cast<unsigned long>(WTERMSIG(status));
  } else {
    end.how = WorkerEnd::How::Exited;
    end.code = static_cast<unsigned long>(WEXITSTATUS(status));
  }
}

void kill(Slot& slot) {
  slot.killed = true;
  ::kill(slot.pid, SIGKILL);
}

constexpr unsigned kMostWorkers = 4096;

// What a running worker holds now: its resident memory, in kilobytes.
long long memoryKB(const Slot& slot) {
  std::ifstream statm("/proc/" + std::to_string(slot.pid) + "/statm");
  long long pages = 0, resident = 0;
  if (!(statm >> pages >> resident)) return 0;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

#endif

}  // namespace

#if defined(_WIN32)
BOOL WINAPI onConsoleBreak(DWORD event) {
  // Ctrl-C and Ctrl-Break; a closed console, a log-off or a shutdown end
  // the process after this answer, and the job object ends the workers.
  gInterrupted = true;
  return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT ? TRUE : FALSE;
}
#endif

std::string signalName(unsigned long signal) {
#if defined(_WIN32)
  (void)signal;
  return "";
#else
  switch (signal) {
    case SIGSEGV: return "SIGSEGV";
    case SIGABRT: return "SIGABRT";
    case SIGBUS: return "SIGBUS";
    case SIGFPE: return "SIGFPE";
    case SIGILL: return "SIGILL";
    case SIGKILL: return "SIGKILL";
    case SIGTERM: return "SIGTERM";
    case SIGINT: return "SIGINT";
    case SIGTRAP: return "SIGTRAP";
    case SIGPIPE: return "SIGPIPE";
    default: return "";
  }
#endif
}

std::string executablePath() { return host::executablePath(); }

long long ownPeakMemoryKB() {
#if defined(_WIN32)
  PROCESS_MEMORY_COUNTERS memory{};
  if (!GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof memory)) return 0;
  return static_cast<long long>(memory.PeakWorkingSetSize / 1024);
#else
  // The high-water mark of this program's own memory: the peak that
  // getrusage tells includes the one of the process it was started from.
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::atoll(line.c_str() + 6);
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
#endif
}

void endWithParent() {
#if defined(__linux__)
  const char* parent = std::getenv(kParentVariable);
  if (!parent) return;
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  // The parent may have gone before the line above.
  if (std::to_string(getppid()) != parent) _exit(kParentGoneExit);
#endif
}

unsigned coreCount() { return host::usableCores(); }

bool stderrIsTerminal() {
#if defined(_WIN32)
  return _isatty(_fileno(stderr)) != 0;
#else
  return isatty(STDERR_FILENO) != 0;
#endif
}

bool runWorkers(const PoolSettings& settings, size_t count,
                const std::function<std::vector<std::string>(size_t)>& argumentsOf,
                const std::function<void(size_t, WorkerEnd&)>& finished, const std::function<void()>& tick) {
  const fs::path scratch = makeScratchFolder();
  std::vector<Slot> slots(std::max(1u, std::min(settings.jobs, kMostWorkers)));
  // However the loop ends (an exception among the ways), no worker is left
  // running and the scratch folder goes.
  struct Cleanup {
    std::vector<Slot>& slots;
    const fs::path& scratch;
    ~Cleanup() {
      for (Slot& slot : slots) {
        if (!slot.busy) continue;
        kill(slot);
#if defined(_WIN32)
        WaitForSingleObject(slot.process, 5000);
        CloseHandle(slot.process);
#else
        waitpid(slot.pid, nullptr, 0);
#endif
        slot.busy = false;
      }
      std::error_code ignored;
      fs::remove_all(scratch, ignored);
    }
  } cleanup{slots, scratch};
  const auto limit =
      std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(settings.timeoutSeconds));
  InterruptHandlers handlers;
  size_t next = 0;
  size_t running = 0;

  auto finish = [&](Slot& slot, WorkerEnd& end) {
    slot.busy = false;
    --running;
    end.seconds = secondsSince(slot.start);
    end.out = readText(slot.out);
    end.err = readText(slot.err);
    std::error_code ignored;
    fs::remove(slot.out, ignored);
    fs::remove(slot.err, ignored);
    finished(slot.job, end);
  };

  while ((next < count && !gInterrupted) || running > 0) {
    for (Slot& slot : slots) {
      if (slot.busy || next >= count || gInterrupted) continue;
      slot.job = next++;
      // Files of its own for each job: emptying a file that holds data costs
      // a flush to disk on some file systems (ext4), a new one does not.
      slot.out = scratch / (std::to_string(slot.job) + ".out");
      slot.err = scratch / (std::to_string(slot.job) + ".err");
      slot.timedOut = false;
      slot.killed = false;
      slot.overMemory = false;
      slot.start = Clock::now();
      std::string why;
#if defined(_WIN32)
      host::ProcessHandle& process = slot.process;
#else
      host::ProcessHandle& process = slot.pid;
#endif
      if (!host::startProcess(settings.executable, argumentsOf(slot.job), "", host::utf8Text(slot.out),
                              host::utf8Text(slot.err), process, why)) {
        WorkerEnd end;
        end.how = WorkerEnd::How::NotStarted;
        end.err = why;
        finished(slot.job, end);
        continue;
      }
      handlers.adopt(process);
      slot.busy = true;
      ++running;
    }
    if (gInterrupted) {
      for (Slot& slot : slots)
        if (slot.busy) kill(slot);
    }
    // Until the first time limit, at most a quarter of a second.
    auto wait = std::chrono::milliseconds(250);
    const auto now = Clock::now();
    for (Slot& slot : slots) {
      if (!slot.busy || slot.timedOut || slot.overMemory) continue;
      // A file that would take more than the limit is stopped and said,
      // before the system runs out of memory and kills what it chooses.
      if (settings.maxMemoryKB > 0 && memoryKB(slot) > settings.maxMemoryKB) {
        slot.overMemory = true;
        kill(slot);
        continue;
      }
      if (now - slot.start >= limit) {
        slot.timedOut = true;
        kill(slot);
        continue;
      }
      wait = std::min(wait, std::chrono::duration_cast<std::chrono::milliseconds>(slot.start + limit - now) +
                                std::chrono::milliseconds(1));
    }
#if defined(_WIN32)
    for (int ended = waitForEnd(slots, wait); ended >= 0; ended = waitForEnd(slots, std::chrono::milliseconds(0))) {
      WorkerEnd end;
      collect(slots[static_cast<size_t>(ended)], end);
      // A worker the pool killed on an interrupt did not finish its file,
      // nor one that Ctrl-C or Ctrl-Break ended itself (the workers share
      // the pool's console, and may end before the pool hears of it): the
      // run is interrupted then, whichever comes first.
      const Slot& done = slots[static_cast<size_t>(ended)];
      const bool byConsole = end.how == WorkerEnd::How::Exception && end.code == STATUS_CONTROL_C_EXIT;
      if (byConsole) gInterrupted = true;
      const bool report = done.timedOut || done.overMemory || (!done.killed && !byConsole);
      if (report) {
        finish(slots[static_cast<size_t>(ended)], end);
      } else {
        slots[static_cast<size_t>(ended)].busy = false;
        --running;
      }
    }
#else
    if (running > 0 || next >= count) {
      pollfd wakeUp{gWakeUp[0], POLLIN, 0};
      poll(&wakeUp, 1, running > 0 ? static_cast<int>(wait.count()) : 0);
    }
    handlers.drain();
    for (;;) {
      int status = 0;
      rusage usage{};
      const pid_t pid = wait4(-1, &status, WNOHANG, &usage);
      if (pid <= 0) break;
      for (Slot& slot : slots) {
        if (!slot.busy || slot.pid != pid) continue;
        WorkerEnd end;
        record(slot, status, usage, end);
        // After Ctrl-C only the files whose worker finished its import.
        if (slot.timedOut || slot.overMemory || !slot.killed) {
          finish(slot, end);
        } else {
          slot.busy = false;
          --running;
        }
      }
    }
#endif
    tick();
  }
  return !gInterrupted;
}

}  // namespace pbrhost::check
