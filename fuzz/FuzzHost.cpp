/*
 * Keeps one session and one in-memory file store for the life of the process and judges the runs
 * made on them. A checked run ends in finishRun; for some inputs a second run follows under a
 * fault rule computed from the input's hash and the host calls counted in the first. Failed
 * set-up, leftovers and wrong successes end in abort, which the fuzzer reports as a crash.
 */
#include "FuzzHost.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "LinkedModule.h"

namespace fuzzhost {

host::MemoryFileStore& files() {
  // Allocated and never deleted, so the store outlasts the session's use of it, also during
  // process exit.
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

// The unsigned product wraps by design; an empty input returns the start value 2166136261 without
// reading data.
uint32_t inputHash(const uint8_t* data, size_t size) {
  uint32_t hash = 2166136261u;
  for (size_t i = 0; i < size; ++i) hash = (hash ^ data[i]) * 16777619u;
  return hash;
}

// The images are added once per process, so a target that clears the store does not get them back
// by calling again.
void useContentLibrary() {
  static const bool made = [] {
    static const char* const kImages[] = {
        "/library/a/Runtime/Textures/a.png",
        "/library/a/Runtime/Textures/n map.png",
        "/library/a/Runtime/Textures/skin[1]+.png",
        "/library/a/Runtime/Textures/opacity.jpg",
        "/library/a/Runtime/Textures/brick_albedo.png",
        "/library/a/Runtime/Textures/brick_normal.png",
        "/library/a/Runtime/Textures/brick_roughness.png",
        "/library/a/Runtime/Textures/cloth_albedo.png",
        "/library/a/Runtime/Textures/steel_albedo.png",
        "/library/a/Runtime/Textures/steel_metallic.png",
        "/library/a/Runtime/Textures/wood_albedo.png",
        "/library/b/Runtime/Textures/b.png",
        "/library/b/Runtime/Textures/Cloth Bump.png",
        "/library/b/Runtime/top.tif",
        "/images/direct.png",
    };
    for (const char* path : kImages)
      if (!files().addFile(path, "image")) std::abort();
    session().sceneUtilities().folders = {"/library/a/", "/library/b/Runtime/"};
    return true;
  }();
  (void)made;
}

void finishRun(const host::Session::RunMark& mark) {
  std::vector<std::string> problems;
  if (session().endRun(mark, problems) == host::Teardown::Clean) return;
  for (const std::string& p : problems) std::fprintf(stderr, "run left behind: %s\n", p.c_str());
  std::abort();
}

// With hash 7 and 5 counted calls, bit 20 is clear, so a rule is made: 1 + 7 % 5 picks call 3, bit
// 21 limits it to that call, and the kind is 0. A count of zero gives no rule, which also keeps
// the modulo valid.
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
