/*
 * Runs one module against a set of host services and checks that nothing is left behind. The
 * constructor makes the services and offers them on the root object, start hands that root to the
 * module, and teardown empties the scene, cleans up and unloads the module, then drops the
 * services and reads the ledger. beginRun and endRun make a similar check around one command while
 * the module stays loaded, by comparing counts with a mark. The rest prints the scene's master
 * shaders as JSON, as a tree or straight into a string.
 */
#include "session/HostSession.h"
#include "PBRContract.h"

#include "core/FaultPlan.h"
#include "core/ModuleBoundary.h"
#include "ui/HostPartDialog.h"

namespace host {

namespace {
// The host's own strings and arrays take plain heap memory; module objects
// go through the session's allocator, which counts them.
class ProcessAllocator final : public IHostAllocator {
 public:
  MCErr QueryInterface(const MCGUID&, void**) override { return mcerr::kNoInterface; }
  // The one instance is static and must not be destroyed by a release, so the counts are constant.
  uint32 AddRef() override { return 1; }
  uint32 Release() override { return 1; }
  // malloc(0) may answer null, which would look like exhausted memory, so an empty request takes
  // one byte.
  void* allocate(size_t size) override { return std::malloc(size ? size : 1); }
  void free(void* block) override { std::free(block); }
  void* allocBlock(size_t size) override { return std::malloc(size ? size : 1); }
  void freeBlock(void* block) override { std::free(block); }
};
ProcessAllocator gProcessAllocator;
}  // namespace

MCErr HostRoot::QueryInterface(const MCGUID& iid, void** out) {
  // The service answers the query itself, so the reference handed out is counted on the service
  // and not on the root. A withdrawn entry has a null service and falls through to the base class.
  for (Offered& o : fServices)
    if (sameGUID(o.iid, iid) && o.service) return o.service->QueryInterface(iid, out);
  return THostObject::QueryInterface(iid, out);
}

void HostRoot::offer(const MCGUID& iid, IMCUnknown* service) {
  // One entry per interface ID: offering an ID again replaces its service, and also refills an
  // entry that withdraw emptied.
  for (Offered& o : fServices)
    if (sameGUID(o.iid, iid)) {
      o.service = TMCCountedPtr<IMCUnknown>(service);
      return;
    }
  fServices.push_back(Offered{iid, TMCCountedPtr<IMCUnknown>(service)});
}

void HostRoot::withdraw(const MCGUID& iid) {
  for (Offered& o : fServices)
    if (sameGUID(o.iid, iid)) o.service.reset();
}

Session::Session(std::string modulePath) : fModulePath(std::move(modulePath)) {
  // The allocator is set for the whole process, so one that is already in place is kept, and later
  // sessions share it.
  if (!mcsdk::allocator()) mcsdk::setAllocator(&gProcessAllocator);
  fAllocator = makeHostObject<HostAllocator>();
  fFiles = makeHostObject<HostFileService>();
  fDialogs = makeHostObject<HostFileDialogs>();
  fComponents = makeHostObject<HostComponentService>(&fLibrary.entry());
  fScene = makeHostObject<HostSceneUtilities>();
  fScene->scene = makeHostObject<HostScene>();
  fScene->context = makeHostObject<HostContext>(fScene->scene.get());
  // Scene and file service work on the same record of missing textures; endRun clears it through
  // the file service, and the master shader output reads it there.
  fScene->missingTextures = fFiles->missingTextures;
  fRoot = makeHostObject<HostRoot>();
  fRoot->offer(IHostAllocator::kIID, fAllocator.get());
  fRoot->offer(IHostFileService::kIID, fFiles.get());
  fRoot->offer(IHostFileDialogs::kIID, fDialogs.get());
  fRoot->offer(IHostComponentService::kIID, fComponents.get());
  fRoot->offer(IHostSceneUtilities::kIID, fScene.get());
}

Session::~Session() {
  // A session that was torn down, or never started, has fStarted false and skips this;
  // dropServices may run twice, as resetting an empty pointer does nothing.
  if (fStarted) {
    std::vector<std::string> ignored;
    teardown(ignored);
  }
  dropServices();
  Ledger::instance().collect();
}

// The root goes first, since it holds references to the other services; the allocator goes last.
void Session::dropServices() {
  fRoot.reset();
  fScene.reset();
  fComponents.reset();
  fDialogs.reset();
  fFiles.reset();
  fAllocator.reset();
}

Session::Session(const ModuleEntryPoints& linked) : Session(std::string()) { fLibrary.useLinked(linked); }

void Session::offerService(const MCGUID& iid, IMCUnknown* service) { fRoot->offer(iid, service); }

bool Session::start(std::string& error) {
  if (!fLibrary.load(fModulePath, error)) return false;
  const ModuleEntryPoints& entry = fLibrary.entry();
  // The services must be on the root by now, because the module receives it here.
  if (intoModule("MCDllInit", [&] { return entry.init(static_cast<IMCUnknown*>(fRoot.get())); }) != mcerr::kNoErr) {
    error = "MCDllInit failed";
    // fStarted is still false, so neither teardown nor the destructor will call MCDllCleanUp on a
    // module that did not initialise.
    fLibrary.unload();
    return false;
  }
  fStarted = true;
  return true;
}

TMCCountedPtr<ModuleShaderNode> Session::shaderNode(uint32 code) {
  TMCCountedPtr<IMCUnknown> component;
  const OwnCalls own;
  fComponents->getComponent(pbrcontract::codes::kShaderFamily, code, component.put());
  // Null when no component came back or it is not a ModuleShaderNode. The result takes its own
  // reference before `component` drops the first one.
  return TMCCountedPtr<ModuleShaderNode>(dynamic_cast<ModuleShaderNode*>(component.get()));
}

Teardown Session::teardown(std::vector<std::string>& problems) {
  if (fStarted) {
    // Cleared first, so that a second teardown or the destructor does not clean up the module
    // again.
    fStarted = false;
    fScene->scene->destroyContents();
    fComponents->textures.clear();
    // What a command left open (a part dialog binds a module part) is
    // closed while the module is still there.
    HostPartDialog::closeAll();
    // Asked before clean-up and unloading, as the answer comes from the module's own code, and
    // after the scene, textures and dialogs have let go of their module objects.
    const bool moduleObjectsLeft = moduleObjectsLive();
    const ModuleEntryPoints& entry = fLibrary.entry();
    intoModule("MCDllCleanUp", [&] { return entry.cleanUp(); });
    fLibrary.unload();
    if (moduleObjectsLeft) problems.push_back("the module still reports live objects");
    if (fAllocator->liveObjects() != 0)
      problems.push_back("module objects not given back to the allocator: " +
                         std::to_string(fAllocator->liveObjects()));
  }
  // The session's own references: the services and the scene.
  dropServices();
  // Read only after dropServices, or the session's own references would show up as leaks.
  for (std::string& line : Ledger::instance().problems()) problems.push_back(std::move(line));
  Ledger::instance().collect();
  // Lines that were already in `problems` count as leaks here, unlike in endRun.
  return problems.empty() ? Teardown::Clean : Teardown::Leaked;
}

Session::RunMark Session::beginRun() const {
  RunMark mark;
  mark.ledger = Ledger::instance().mark();
  // The module may only be asked while it is loaded, hence the test of fStarted first.
  mark.moduleObjectsLive = fStarted && moduleObjectsLive();
  mark.allocatorObjects = fAllocator->liveObjects();
  mark.allocatorBlocks = fAllocator->liveBlocks();
  return mark;
}

Teardown Session::endRun(const RunMark& mark, std::vector<std::string>& problems) {
  const size_t before = problems.size();
  // Everything the host recorded or holds from the run is let go before anything is counted, so
  // what remains is a real leftover.
  fScene->scene->destroyContents();
  fScene->textureMapNodes = 0;
  fComponents->textures.clear();
  fComponents->requestedCodes.clear();
  fFiles->missingTextures->clear();
  fDialogs->prompts.clear();
  fDialogs->openTypes.clear();
  HostPartDialog::closeAll();
  // Reported only if no module object was alive at the mark; otherwise the module's yes-or-no
  // answer cannot tell old objects from new.
  if (fStarted && !mark.moduleObjectsLive && moduleObjectsLive())
    problems.push_back("the module still reports live objects");
  // Compared with the mark, not with zero: 10 objects before and 12 now report 2. A lower count
  // than before is a problem too.
  if (fAllocator->liveObjects() != mark.allocatorObjects)
    problems.push_back("module objects not given back to the allocator: " +
                       std::to_string(fAllocator->liveObjects() - mark.allocatorObjects));
  if (fAllocator->liveBlocks() != mark.allocatorBlocks)
    problems.push_back("blocks not given back to the allocator: " +
                       std::to_string(fAllocator->liveBlocks() - mark.allocatorBlocks));
  for (std::string& line : Ledger::instance().problemsSince(mark.ledger)) problems.push_back(std::move(line));
  Ledger::instance().collectSince(mark.ledger);
  // Only lines added by this call decide, so a caller may gather several runs in one list.
  return problems.size() == before ? Teardown::Clean : Teardown::Leaked;
}

bool Session::moduleObjectsLive() const {
  const ModuleEntryPoints& entry = fLibrary.entry();
  // As with COM's DllCanUnloadNow, zero means the module can go; any other answer counts as live
  // objects.
  return intoModule("MCDllCanUnloadNow", [&] { return entry.canUnloadNow(); }) != 0;
}

Json Session::masterShadersJson() const {
  Json list = Json::array();
  for (size_t i = 0; i < masterShaderCount(); ++i) list.push(masterShaderJson(i));
  return list;
}

size_t Session::masterShaderCount() const { return fScene->scene->masterShaders.size(); }

Json Session::masterShaderJson(size_t index) const {
  const auto& masters = fScene->scene->masterShaders;
  // at() throws for an index out of range, so the access to the master shader before it needs no
  // check of its own.
  const auto& master = masters.at(index);
  Json entry = Json::object();
  entry.set("name", master->name ? Json::string(*master->name) : Json::null());
  entry.set("root", describeNode(master->root.get()));
  // The lookups since the master shader before it were its build's.
  const size_t lookupsBefore = index == 0 ? 0 : masters[index - 1]->lookupsBefore;
  Json missing = Json::array();
  for (const std::string& path : fFiles->missingTextures->pathsLookedUp(lookupsBefore, master->lookupsBefore))
    missing.push(Json::string(path));
  entry.set("missingTextures", std::move(missing));
  return entry;
}

void Session::writeMasterShaderJson(std::string& out, size_t index, int indent, int depth) const {
  const auto& masters = fScene->scene->masterShaders;
  const auto& master = masters.at(index);
  // Starts a line at depth `d`, or does nothing when `indent` is 0 or less. With indent 2 and
  // depth 1 the members stand at 4 spaces, the missing paths at 6 and the closing brace at 2.
  const auto newline = [&](int d) {
    if (indent <= 0) return;
    out += '\n';
    out.append(static_cast<size_t>(indent * d), ' ');
  };
  const char* separator = indent > 0 ? "," : ", ";
  out += '{';
  newline(depth + 1);
  out += "\"name\": ";
  if (master->name)
    appendQuotedJson(out, *master->name);
  else
    out += "null";
  out += separator;
  newline(depth + 1);
  out += "\"root\": ";
  writeNodeJson(out, recordNode(master->root.get()), indent, depth + 1);
  out += separator;
  newline(depth + 1);
  out += "\"missingTextures\": [";
  // Each count was taken when its master shader was made: with 3 on the one before and 5 on this
  // one, the lookups between 3 and 5 belong to this build.
  const size_t lookupsBefore = index == 0 ? 0 : masters[index - 1]->lookupsBefore;
  const std::vector<std::string> missing =
      fFiles->missingTextures->pathsLookedUp(lookupsBefore, master->lookupsBefore);
  for (size_t i = 0; i < missing.size(); ++i) {
    if (i) out += separator;
    newline(depth + 2);
    appendQuotedJson(out, missing[i]);
  }
  // An empty list stays "[]" on one line.
  if (!missing.empty()) newline(depth + 1);
  out += ']';
  newline(depth);
  out += '}';
}

HostUIService& offerUIService(Session& session) {
  // The local reference ends on return, so the result is valid only while the root keeps the
  // service: until it is replaced, withdrawn or torn down.
  TMCCountedPtr<HostUIService> service = makeHostObject<HostUIService>(&session.module());
  session.offerService(IHostUIService::kIID, static_cast<IHostUIService*>(service.get()));
  return *service;
}

}  // namespace host
