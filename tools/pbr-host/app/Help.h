// The usage lines and the help text of pbr-host.
#pragma once

#include <string>

namespace pbrhost {

const char* usageText();
// The whole help for "", or the part of one command.
std::string helpText(const std::string& command);

}  // namespace pbrhost
