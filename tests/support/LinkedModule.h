// The module's entry points as linked into a test executable, for tests that
// reach module internals directly while the host session provides services.
#pragma once

#include <string>

#include "core/ModuleLibrary.h"

namespace testing_support {
// Link pbr_test_linked for this one.
host::ModuleEntryPoints linkedModule();
// The path of the built module (pbrmat.so / pbrmat.dll) for tests that load
// it as the host does.
std::string modulePath();
}  // namespace testing_support
