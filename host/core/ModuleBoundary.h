// Calls from the host into the module.
//
// Nothing may be thrown across the module's boundary: the real host is
// built by another compiler and cannot catch what the module throws, so an
// exception that reaches it ends it. The headless host makes each call into
// the module through intoModule, which catches whatever comes out and
// reports it as the module's fault. By default the report ends the process
// the way the real host would end (one line on stderr, then abort), so no
// run and no test can take such an exception for an answer; a test that
// runs many commands in one process installs a handler that records the
// fault instead, and the call answers a default value (0, false, null).
#pragma once

#include <string>
#include <type_traits>

namespace host {

// What came out of the module, as one line: the call and the exception
// ("TMCException 0x80010002 (file, line 12)", a standard exception's what(),
// or "an unknown exception").
using ModuleFaultHandler = void (*)(const std::string& line);
// Installs `handler` (null: the default, which prints and aborts); answers
// the one it replaces.
ModuleFaultHandler setModuleFaultHandler(ModuleFaultHandler handler);

// Reports the exception being handled as having left the module in `call`.
// Only inside a catch block.
void exceptionFromModule(const char* call) noexcept;

template <class F>
auto intoModule(const char* call, F&& f) noexcept -> decltype(f()) {
  using Result = decltype(f());
  try {
    return f();
  } catch (...) {
    exceptionFromModule(call);
    if constexpr (!std::is_void_v<Result>) return Result{};
  }
}

}  // namespace host
