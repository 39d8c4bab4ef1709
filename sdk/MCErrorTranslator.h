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
MCErr translateCurrentException() noexcept;
// Runs `body`, turning any escaping exception into a result code: the code of
// a TMCException, kOutOfMemory for an allocation failure, kHardwareFault for
// anything else.
template <class Body>
MCErr guarded(Body&& body) noexcept {
  try {
    return body();
  } catch (const TMCException& e) {
    return e.code();
  } catch (...) {
    return translateCurrentException();
  }
}
}  // namespace mcsdk
