#include "LinkedModule.h"

namespace testing_support {

std::string modulePath() {
#if defined(PBR_MODULE_PATH) && !defined(_WIN32)
  return PBR_MODULE_PATH;
#else
  // Windows builds run under another file system view: the module sits
  // next to the test executable.
  return host::defaultModulePath();
#endif
}

}  // namespace testing_support
