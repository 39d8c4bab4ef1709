#include "Commands.h"

namespace pbrhost {

int runShade(host::Session&, const Args&) { throw UsageError{"this command is not available yet"}; }

}  // namespace pbrhost
