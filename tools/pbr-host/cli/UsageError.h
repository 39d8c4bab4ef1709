// The error of bad usage or unreadable input: pbr-host prints its message
// on one line on stderr, then the usage, and exits with 2.
#pragma once

#include <string>

namespace pbrhost {

struct UsageError {
  std::string message;
};

}  // namespace pbrhost
