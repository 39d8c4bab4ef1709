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

std::optional<host::FaultRule> faultRuleFor(uint32_t hash, uint64 calls) {
  if (calls == 0 || (hash >> 20) % 2 != 0) return std::nullopt;
  host::FaultRule rule;
  rule.call = 1 + hash % calls;
  rule.onward = ((hash >> 21) & 1) != 0;
  // Eleven kinds, or any call; a kind's calls are fewer than all, so a rule
  // may fall past the last of them and refuse nothing.
  const uint32_t kind = (hash >> 22) % 12;
  if (kind < 11) rule.kind = static_cast<host::CallKind>(kind);
  return rule;
}

void wrongSuccess(const host::FaultRule& rule, const std::string& normal, const std::string& faulted) {
  std::fprintf(stderr,
               "success for a wrong result under --fail-call %s\nwithout faults: %s\nwith the fault:  %s\n",
               host::faultRuleText(rule).c_str(), normal.c_str(), faulted.c_str());
  std::abort();
}

}  // namespace fuzzhost
