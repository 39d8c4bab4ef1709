/*
 * Formats a status at fixed width: the value 5 becomes "0x00000005".
 */
#include "cli/ExitCodes.h"

#include <cstdio>

namespace pbrhost {

std::string statusText(MCErr status) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "0x%08X", static_cast<unsigned>(status));
  return buffer;
}

}  // namespace pbrhost
