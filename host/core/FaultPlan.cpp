/*
 * Numbers the host's fallible calls and decides which to refuse, and converts the rule behind that
 * from and to text. arm, count and disarm reset the counters under fMutex, so each run starts from
 * 0. countsAndRefuses holds the same lock, which gives calls from several threads distinct
 * numbers.
 */
#include "core/FaultPlan.h"

#include <charconv>

namespace host {

namespace {
// Indexed by CallKind, so the order must follow the enum.
constexpr const char* kKindNames[] = {"alloc", "file",   "directory", "dialog", "component", "node",
                                      "master", "scene", "domain",    "ui",     "drag"};
}  // namespace

const char* callKindName(CallKind kind) { return kKindNames[static_cast<size_t>(kind)]; }

std::optional<CallKind> callKindNamed(std::string_view name) {
  for (size_t i = 0; i < std::size(kKindNames); ++i)
    if (name == kKindNames[i]) return static_cast<CallKind>(i);
  return std::nullopt;
}

// "3+:file" is taken apart from the right: kind File, then onward, then call 3. An unknown or
// empty kind after the colon fails the whole text.
std::optional<FaultRule> parseFaultRule(std::string_view text) {
  FaultRule rule;
  const size_t colon = text.find(':');
  if (colon != std::string_view::npos) {
    rule.kind = callKindNamed(text.substr(colon + 1));
    if (!rule.kind) return std::nullopt;
    text = text.substr(0, colon);
  }
  if (!text.empty() && text.back() == '+') {
    rule.onward = true;
    text.remove_suffix(1);
  }
  if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), rule.call);
  // The digits must reach the end: "3x" fails, as do 0 and a number too large for the type.
  if (error != std::errc() || end != text.data() + text.size() || rule.call == 0) return std::nullopt;
  return rule;
}

std::string faultRuleText(const FaultRule& rule) {
  std::string text = std::to_string(rule.call);
  if (rule.onward) text += '+';
  if (rule.kind) text += std::string(":") + callKindName(*rule.kind);
  return text;
}

void FaultPlan::arm(const FaultRule& rule) {
  std::lock_guard<std::mutex> lock(fMutex);
  fRule = rule;
  fCountedKind = rule.kind;
  fCalls = 0;
  fRefused = 0;
  fFirst.reset();
  fActive = true;
}

void FaultPlan::count(std::optional<CallKind> kind) {
  std::lock_guard<std::mutex> lock(fMutex);
  fRule.reset();
  fCountedKind = kind;
  fCalls = 0;
  fRefused = 0;
  fFirst.reset();
  fActive = true;
}

void FaultPlan::disarm() {
  std::lock_guard<std::mutex> lock(fMutex);
  fActive = false;
  fRule.reset();
  fCountedKind.reset();
  fCalls = 0;
  fRefused = 0;
  fFirst.reset();
}

// The host's own calls and those of another kind leave before the count and use up no number. With
// call 3, number 3 is refused, and 4 onwards only if `onward` is set.
bool FaultPlan::countsAndRefuses(CallKind kind, const char* method) {
  if (fOwnCalls.load() > 0) return false;
  std::lock_guard<std::mutex> lock(fMutex);
  if (fCountedKind && *fCountedKind != kind) return false;
  const uint64 number = ++fCalls;
  if (!fRule || number < fRule->call || (number > fRule->call && !fRule->onward)) return false;
  // Only the pointer `method` is kept, so its text must live on, as a literal does.
  if (++fRefused == 1) fFirst = Refusal{number, kind, method};
  return true;
}

uint64 FaultPlan::calls() const {
  std::lock_guard<std::mutex> lock(fMutex);
  return fCalls;
}

uint64 FaultPlan::refusedCount() const {
  std::lock_guard<std::mutex> lock(fMutex);
  return fRefused;
}

std::optional<FaultRule> FaultPlan::rule() const {
  std::lock_guard<std::mutex> lock(fMutex);
  return fRule;
}

std::optional<Refusal> FaultPlan::firstRefusal() const {
  std::lock_guard<std::mutex> lock(fMutex);
  return fFirst;
}

}  // namespace host
