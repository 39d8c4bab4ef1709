// Worker processes for check: each job is one run of pbr-host with its own
// arguments (no shell ever sees them), its stdout and stderr collected in
// files of a temporary folder. At most `jobs` run at a time; one that runs
// past the time limit is killed. The pool measures the wall time and the
// peak memory of each.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace pbrhost::check {

struct WorkerEnd {
  enum class How {
    Exited,     // `code` is its exit code
    Signalled,  // POSIX: ended by signal `code`
    Exception,  // Windows: ended by the exception (NTSTATUS) `code`
    TimedOut,   // killed at the time limit
    OverMemory,  // killed when its memory passed the limit
    NotStarted  // the process could not be started; `err` says why
  } how = How::Exited;
  unsigned long code = 0;
  std::string out;
  std::string err;
  double seconds = 0;
  long long peakMemoryKB = 0;
};

struct PoolSettings {
  std::string executable;
  unsigned jobs = 1;
  double timeoutSeconds = 60;
  long long maxMemoryKB = 0;  // a worker holding more is stopped; 0: no limit
};

// Runs the jobs 0 to count - 1 in that order of start, `argumentsOf(i)`
// giving the arguments of job i after the executable; `finished(i, end)` is
// called as each ends, `tick()` at least four times a second while any
// runs. Ctrl-C (SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE; on Windows Ctrl-C,
// Ctrl-Break and a closed console) kills the running workers, whose jobs
// are not reported, and answers false; an exception leaves no worker
// running either; otherwise true once every job has
// ended. A job that cannot be started is reported as NotStarted.
bool runWorkers(const PoolSettings& settings, size_t count,
                const std::function<std::vector<std::string>(size_t)>& argumentsOf,
                const std::function<void(size_t, WorkerEnd&)>& finished, const std::function<void()>& tick);

#if defined(_WIN32)
// The pool's console control handler (Ctrl-C, Ctrl-Break, a closed
// console), as the system calls it while runWorkers runs; declared here
// for the tests, which drive it where no console can send the event.
int __stdcall onConsoleBreak(unsigned long event);
#endif

// A worker's own peak memory, in kilobytes (what it reads of itself, not
// counting the process it was started from).
long long ownPeakMemoryKB();

// In a worker: end with the pool's process (Linux: a signal when it is
// gone, for a SIGKILL the pool cannot answer; Windows: the pool's job object
// does it). The pool names its process in this variable for its workers.
void endWithParent();
constexpr const char* kParentVariable = "PBR_HOST_CHECK_PARENT";
constexpr int kParentGoneExit = 125;

// The name of a signal ("SIGSEGV"), or "" when it has none here.
std::string signalName(unsigned long signal);

// The path of the running executable, and the number of cores the process
// may use (its affinity).
std::string executablePath();
unsigned coreCount();

// Whether stderr is a terminal.
bool stderrIsTerminal();

}  // namespace pbrhost::check
