/*
 * Turns an exception caught at the module's boundary into one line of text and passes it to the
 * installed handler, or else to endLikeTheHost, which prints it and aborts.
 */
#include "core/ModuleBoundary.h"

#include <cstdio>
#include <cstdlib>
#include <exception>

#include "MCCore.h"

namespace host {

namespace {
void endLikeTheHost(const std::string& line) {
  std::fprintf(stderr, "pbr-host: %s; the host ends\n", line.c_str());
  std::fflush(stderr);
  std::abort();
}

ModuleFaultHandler gHandler = nullptr;

std::string hex(MCErr code) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(code));
  return text;
}
}  // namespace

ModuleFaultHandler setModuleFaultHandler(ModuleFaultHandler handler) {
  ModuleFaultHandler previous = gHandler;
  gHandler = handler;
  return previous;
}

void exceptionFromModule(const char* call) noexcept {
  std::string line = std::string("an exception left the module in ") + call + ": ";
  try {
    // Rethrows the exception being handled to sort it by type; with none being handled, this would
    // end the process through std::terminate.
    throw;
  } catch (const TMCException& e) {
    line += "TMCException " + hex(e.code()) + " (" + (e.source() ? e.source() : "?") + ", line " +
            std::to_string(e.line()) + ")";
  } catch (const std::exception& e) {
    line += e.what();
  } catch (...) {
    line += "an unknown exception";
  }
  (gHandler ? gHandler : endLikeTheHost)(line);
}

}  // namespace host
