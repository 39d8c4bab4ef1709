#include "FuzzHost.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "LinkedModule.h"

namespace fuzzhost {

host::MemoryFileStore& files() {
  static host::MemoryFileStore* store = new host::MemoryFileStore();
  return *store;
}

host::Session& session() {
  static host::Session* s = [] {
    auto* made = new host::Session(testing_support::linkedModule());
    // The drop area is made through the user-interface service.
    host::offerUIService(*made);
    std::string error;
    if (!made->start(error)) {
      std::fprintf(stderr, "session: %s\n", error.c_str());
      std::abort();
    }
    made->files().useStore(files());
    return made;
  }();
  return *s;
}

void finishRun(const host::Session::RunMark& mark) {
  std::vector<std::string> problems;
  if (session().endRun(mark, problems) == host::Teardown::Clean) return;
  for (const std::string& p : problems) std::fprintf(stderr, "run left behind: %s\n", p.c_str());
  std::abort();
}

}  // namespace fuzzhost
