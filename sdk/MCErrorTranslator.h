// The per-thread error translator: once installed on a thread, faults inside
// the module surface as TMCException with kHardwareFault.
#pragma once

#include "MCCore.h"

namespace mcsdk {
// Installs the translator on the calling thread, remembering what was there.
void installErrorTranslator();
// Restores what the calling thread had before the last install.
void restoreErrorTranslator();
// Whether the calling thread has the translator installed.
bool errorTranslatorInstalled();
// The code of the exception being handled: a TMCException's own code,
// kOutOfMemory for an allocation failure, kHardwareFault for anything else.
MCErr translateCurrentException() noexcept;

// The boundary guards. Every export and every interface operation the host
// calls runs its body under one of them, in one line, so that no C++
// exception leaves the module: the host may be built by another compiler,
// whose exceptions are not ours.

// An operation answering a status: the body's answer, or the code of what it
// threw (translateCurrentException).
template <class Body>
MCErr guarded(Body&& body) noexcept {
  try {
    return body();
  } catch (...) {
    return translateCurrentException();
  }
}

// An operation answering something else: the body's answer, or `safe` when
// it threw.
template <class Result, class Body>
Result guardedOr(Result safe, Body&& body) noexcept {
  try {
    return body();
  } catch (...) {
    return safe;
  }
}

// An operation answering nothing: when the body throws, `onThrow` (which
// must not throw) leaves the operation's outputs in a named state.
template <class Body, class OnThrow>
void guardedVoid(Body&& body, OnThrow&& onThrow) noexcept {
  try {
    body();
  } catch (...) {
    onThrow();
  }
}
template <class Body>
void guardedVoid(Body&& body) noexcept {
  guardedVoid(static_cast<Body&&>(body), [] {});
}
}  // namespace mcsdk
