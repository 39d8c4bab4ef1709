#include "Commands.h"

namespace pbrhost {

int runImportFolder(host::Session&, const Args&) { throw UsageError{"this command is not available yet"}; }

}  // namespace pbrhost
