// One run of the headless host: loads the module through its six exports,
// offers it the host services, and at teardown checks that every host object
// was released exactly as often as it was referenced.
#pragma once

#include <string>
#include <vector>

#include "core/HostAllocator.h"
#include "scene/HostComponents.h"
#include "files/HostDialogs.h"
#include "files/HostFiles.h"
#include "core/HostJson.h"
#include "scene/HostScene.h"
#include "ui/HostUIService.h"
#include "core/ModuleLibrary.h"

namespace host {

// Teardown outcome, as pbr-host reports it.
enum class Teardown { Clean = 0, Leaked = 3 };

class HostRoot;

class Session {
 public:
  explicit Session(std::string modulePath = defaultModulePath());
  // A session on the module's code linked into this executable.
  explicit Session(const ModuleEntryPoints& linked);
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  ~Session();

  // Loads the module and calls MCDllInit; false (with a message) when the
  // module cannot be loaded or its initialisation failed.
  bool start(std::string& error);
  // Destroys the scene, cleans the module up, unloads it and checks the
  // ledger. The caller releases its own references to module objects first.
  Teardown teardown(std::vector<std::string>& problems);

  // A run of a command on a session that stays up (a fuzz input, say):
  // beginRun marks where it starts; endRun empties the scene, forgets what
  // the run recorded (textures, requested classes, prompts, missing
  // textures), and checks
  // that the run left nothing behind: no host object made during it still
  // referenced, no older one referenced more or less often than before, no
  // release below zero, no module object alive, nothing kept from the
  // allocator. The objects made during the run are destroyed.
  struct RunMark {
    LedgerMark ledger;
    bool moduleObjectsLive = false;
    int64 allocatorObjects = 0;
    int64 allocatorBlocks = 0;
  };
  RunMark beginRun() const;
  Teardown endRun(const RunMark& mark, std::vector<std::string>& problems);

  const ModuleEntryPoints& module() const { return fLibrary.entry(); }
  // An instance of a module class through its class factory.
  template <class T>
  TMCCountedPtr<T> create(const MCGUID& classId) {
    TMCCountedPtr<T> object;
    createModuleInstance(module(), classId, T::kIID, object.putVoid());
    return object;
  }
  // A shader component by family "shdr" and class code, as the builder asks.
  TMCCountedPtr<ModuleShaderNode> shaderNode(uint32 code);

  HostAllocator& allocator() { return *fAllocator; }
  HostFileService& files() { return *fFiles; }
  HostFileDialogs& dialogs() { return *fDialogs; }
  HostComponentService& components() { return *fComponents; }
  HostSceneUtilities& sceneUtilities() { return *fScene; }
  HostScene& scene() { return *fScene->scene; }
  HostContext& context() { return *fScene->context; }
  HostRoot& root() { return *fRoot; }
  // Adds a service the root answers (beyond the built-in ones).
  void offerService(const MCGUID& iid, IMCUnknown* service);

  // "masterShaders" of the output: every master shader made, in order, each
  // with the textures its build looked for and did not find.
  Json masterShadersJson() const;
  // The same one at a time: how many there are, and the one at `index`.
  size_t masterShaderCount() const;
  Json masterShaderJson(size_t index) const;
  // The one at `index` appended to `out` as masterShaderJson(index)
  // .pretty(indent, depth) prints it, without the tree of Json values.
  void writeMasterShaderJson(std::string& out, size_t index, int indent, int depth) const;

 private:
  void dropServices();
  bool moduleObjectsLive() const;

  std::string fModulePath;
  ModuleLibrary fLibrary;
  bool fStarted = false;
  TMCCountedPtr<HostAllocator> fAllocator;
  TMCCountedPtr<HostFileService> fFiles;
  TMCCountedPtr<HostFileDialogs> fDialogs;
  TMCCountedPtr<HostComponentService> fComponents;
  TMCCountedPtr<HostSceneUtilities> fScene;
  TMCCountedPtr<HostRoot> fRoot;
};

// The host's root object: answers each service by its interface ID.
class HostRoot : public THostObject<IMCUnknown> {
 public:
  HostRoot() : THostObject("root object") {}
  MCErr QueryInterface(const MCGUID& iid, void** out) override;
  void offer(const MCGUID& iid, IMCUnknown* service);
  // Removes a service (to test initialisation without it).
  void withdraw(const MCGUID& iid);

 protected:
  void releaseReferences() override { fServices.clear(); }

 private:
  struct Offered {
    MCGUID iid;
    TMCCountedPtr<IMCUnknown> service;
  };
  std::vector<Offered> fServices;
};

// Offers a new user-interface service on the session's root; call before
// start, since the module takes its services at initialisation. The root
// holds the only reference; the service is returned for inspection.
HostUIService& offerUIService(Session& session);

}  // namespace host
