// The pbr-host executable.
#include <string>
#include <vector>

#include "app/RunCommandLine.h"
#include "core/Utf8Paths.h"

int main(int argc, char** argv) {
  // The arguments as UTF-8 text (on Windows read from the wide command line).
  std::vector<std::string> args = host::utf8Arguments(argc, argv);
  std::vector<char*> pointers{argc > 0 ? argv[0] : nullptr};
  for (std::string& a : args) pointers.push_back(a.data());
  pointers.push_back(nullptr);
  return pbrhost::runCommandLine(static_cast<int>(args.size() + 1), pointers.data());
}
