// The host's fault plan: a host that says no.
//
// Every host method that can answer a failure asks the plan first, in one
// line, naming the kind of call and itself:
//
//   if (refused(CallKind::Node, "newValueNode")) return mcerr::kOutOfMemory;
//
// The plan counts these calls (1, 2, 3, ... in the order the module makes
// them) and refuses the Nth, or the Nth and every later one; a rule that
// names a kind counts only calls of that kind. A refused call does what the
// method does when the host cannot carry it out: it answers kOutOfMemory (a
// status), false or null, makes nothing and leaves out slots as they were.
//
//   kind       calls
//   alloc      IHostAllocator allocate, allocBlock
//   file       newFileObject, openStream, stream read, setPath,
//              setFolderPath, rewriteFolderPath, texture loadFromFile
//   directory  newDirectoryIterator, first, next
//   dialog     locateFolder, chooseFileToOpen
//   component  getComponent, createInstance, setParameter,
//              setTextureParams, component site owner
//   node       newValueNode, newColorNode, newTextureMapNode,
//              newOperatorNode, newMultiChannelShader, and a node's
//              getShadingFlags, doShade, sampleValue, sampleColor,
//              sampleVector, duplicate
//   master     createMasterShader, setName
//   scene      activeContext, contentFolders, context scene, objectAt,
//              dataComponentAt
//   domain     domainAt, setDomainShader
//   ui         createElement, findChild, setElementValue, getElementValue,
//              appendItem, selectItem
//   drag       listFlavors, getFlavorData
//
// formatForType is not among them: it looks a type up in the host's fixed
// table of formats, which needs neither memory nor a file, and its false
// means "no format of that type", an answer and not a failure.
//
// Calls the host makes on its own behalf (setting up a drag package,
// rendering a preview, the dialog naming the chosen file, confirming a
// dialog, a host node asking the nodes below it) run under OwnCalls and are
// neither counted nor refused.
//
// One plan per process (FaultPlan::instance()); it is idle until armed or
// asked to count; idle, it costs one atomic load per call.
#pragma once

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "MCCore.h"

namespace host {

enum class CallKind : uint8 { Alloc, File, Directory, Dialog, Component, Node, Master, Scene, Domain, UI, Drag };

// "alloc", "file", "directory", "dialog", "component", "node", "master",
// "scene", "domain", "ui", "drag".
const char* callKindName(CallKind kind);
std::optional<CallKind> callKindNamed(std::string_view name);

// Which calls fail: the Nth (counting from 1), with `onward` that one and
// every later one; with `kind`, only calls of that kind are counted.
struct FaultRule {
  uint64 call = 0;
  bool onward = false;
  std::optional<CallKind> kind;
};
// Reads "N[+][:KIND]" (N a decimal number from 1); nothing when the text is
// not of that form.
std::optional<FaultRule> parseFaultRule(std::string_view text);
// "N[+][:KIND]" of a rule.
std::string faultRuleText(const FaultRule& rule);

// A refused call: its number (as the rule counts), kind and method.
struct Refusal {
  uint64 call = 0;
  CallKind kind = CallKind::Alloc;
  const char* method = "";
};

class FaultPlan {
 public:
  static FaultPlan& instance() {
    static FaultPlan plan;
    return plan;
  }

  // Starts counting from 0 under `rule`; forgets earlier refusals.
  void arm(const FaultRule& rule);
  // Starts counting from 0 without refusing anything (to learn how many
  // calls a run makes).
  void count(std::optional<CallKind> kind = std::nullopt);
  // Back to idle: nothing counted, nothing refused, nothing remembered.
  void disarm();

  // Counts one fallible call; true when the plan refuses it.
  bool refuses(CallKind kind, const char* method) {
    return fActive.load(std::memory_order_relaxed) && countsAndRefuses(kind, method);
  }

  // The calls counted since arm or count (of the rule's kind, if it names
  // one), the calls refused, and the first of them.
  uint64 calls() const;
  uint64 refusedCount() const;
  std::optional<Refusal> firstRefusal() const;
  // The rule armed, if any.
  std::optional<FaultRule> rule() const;

 private:
  friend class OwnCalls;
  bool countsAndRefuses(CallKind kind, const char* method);
  std::atomic<bool> fActive{false};
  std::atomic<int> fOwnCalls{0};
  mutable std::mutex fMutex;
  std::optional<FaultRule> fRule;  // none: count only
  std::optional<CallKind> fCountedKind;
  uint64 fCalls = 0;
  uint64 fRefused = 0;
  std::optional<Refusal> fFirst;
};

// While one exists, the host's calls are its own: not counted, not refused.
// With the plan idle it touches nothing shared, so that the threads of a
// preview reading their nodes do not queue for one counter (a plan is
// armed before the calls it judges begin).
class OwnCalls {
 public:
  OwnCalls() : fPlan(FaultPlan::instance()), fCounted(fPlan.fActive.load(std::memory_order_relaxed)) {
    if (fCounted) fPlan.fOwnCalls.fetch_add(1);
  }
  ~OwnCalls() {
    if (fCounted) fPlan.fOwnCalls.fetch_sub(1);
  }
  OwnCalls(const OwnCalls&) = delete;
  OwnCalls& operator=(const OwnCalls&) = delete;

 private:
  FaultPlan& fPlan;
  bool fCounted;
};

// The one line of every fallible host method.
inline bool refused(CallKind kind, const char* method) { return FaultPlan::instance().refuses(kind, method); }

}  // namespace host
