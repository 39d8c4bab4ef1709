#include "Commands.h"

namespace pbrhost {

int runImportScene(host::Session&, const Args&) { throw UsageError{"this command is not available yet"}; }

}  // namespace pbrhost
