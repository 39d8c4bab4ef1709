// How pbr-host ends: its exit codes, and the module status as it prints it.
#pragma once

#include <string>

#include "MCCore.h"

namespace pbrhost {

// Exit codes of the command line.
enum Exit { kOk = 0, kFailureStatus = 1, kUsage = 2, kLeaked = 3, kModuleLoad = 4, kPreviewNotWritten = 5 };

// "0x" and eight upper-case hexadecimal digits.
std::string statusText(MCErr status);

}  // namespace pbrhost
