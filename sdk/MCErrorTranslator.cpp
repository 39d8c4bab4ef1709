/*
 * Keeps a per-thread stack of translator states, on Windows with the thread's error mode, and
 * turns the exception being handled into a result code. Each restore undoes the latest install on
 * the same thread.
 */
#include "MCErrorTranslator.h"

#include <new>

#ifdef _WIN32
#include <windows.h>
#endif

namespace mcsdk {
namespace {
// One saved state per install on this thread (installs may nest).
struct TranslatorState {
  bool installed = false;
#ifdef _WIN32
  DWORD previousErrorMode = 0;
#endif
};
constexpr int kMaxDepth = 8;
thread_local TranslatorState tSaved[kMaxDepth];
thread_local int tDepth = 0;
thread_local bool tInstalled = false;
}  // namespace

void installErrorTranslator() {
  if (tDepth < kMaxDepth) {
    TranslatorState& saved = tSaved[tDepth];
    saved.installed = tInstalled;
#ifdef _WIN32
    // No critical-error or file-error message boxes from inside the module.
    SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &saved.previousErrorMode);
#endif
  }
  ++tDepth;
  tInstalled = true;
}

void restoreErrorTranslator() {
  if (tDepth == 0) return;
  --tDepth;
  // Installs beyond kMaxDepth are counted but not saved: the ninth raises tDepth to 9, and its
  // restore, back at 8, only keeps the flag true.
  if (tDepth < kMaxDepth) {
    const TranslatorState& saved = tSaved[tDepth];
    tInstalled = saved.installed;
#ifdef _WIN32
    SetThreadErrorMode(saved.previousErrorMode, nullptr);
#endif
  } else {
    tInstalled = true;
  }
}

bool errorTranslatorInstalled() { return tInstalled; }

MCErr translateCurrentException() noexcept {
  try {
    // Rethrows to select by type, so a handler must be active; otherwise this ends in
    // std::terminate.
    throw;
  } catch (const TMCException& e) {
    return e.code();
  } catch (const std::bad_alloc&) {
    return mcerr::kOutOfMemory;
  } catch (...) {
    return mcerr::kHardwareFault;
  }
}
}  // namespace mcsdk
