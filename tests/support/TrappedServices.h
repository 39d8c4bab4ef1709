// Host services that forward to a session's own and, at one named call,
// throw (the host's exception or std::bad_alloc) or refuse (answer
// kNotCarriedOut, or null where the call answers a pointer): how the tests
// reach every kind of failure inside the module. Offered on the root before
// the session starts.
#pragma once

#include <map>
#include <new>
#include <string>

#include "core/HostObject.h"
#include "session/HostSession.h"

namespace testing_support {

// Wraps host services so that a test can make one chosen call fail. A test arms the Trap with a
// call name and a kind of failure; the wrapper methods hand their names to Trapped::pass, which
// asks the Trap first and goes on to the inner service only when that neither throws nor refuses.
// The wrappers made by one trapServices call share one Trap by reference, so its counts and its
// armed call span services and iterators alike, and the Trap must outlive them. trapServices
// builds the wrappers around the session's own services and offers them to the session.
struct Trap {
  enum class Kind { hostException, badAlloc, refuse };
  std::string call;  // empty: nothing happens
  Kind kind = Kind::hostException;
  MCErr code = mcerr::kHardwareFault;  // the host exception's code
  int after = 0;                        // calls of `call` that go through first
  int seen = 0;
  std::map<std::string, int> counts;    // every call, by name

  // Starts the count of matching calls again but leaves counts as it is, so calls made before
  // arming still show there. The code matters only for Kind::hostException.
  void arm(const char* name, Kind k, MCErr c = mcerr::kHardwareFault, int passing = 0) {
    call = name;
    kind = k;
    code = c;
    after = passing;
    seen = 0;
  }
  // An empty name matches no call, so calls go through again while counts keeps adding up.
  void disarm() { call.clear(); }
  // Throws where armed so; true where the call is to be refused.
  bool refuses(const char* name) {
    // Counted before any decision, so calls that throw or are refused are in counts too.
    ++counts[name];
    // seen moves only on calls of the armed name. With after = 2 the first two find seen at 0 and
    // 1 and go through; the third finds 2 and fails, and so does each later one until the trap is
    // armed again or disarmed.
    if (call != name || seen++ < after) return false;
    if (kind == Kind::badAlloc) throw std::bad_alloc();
    if (kind == Kind::hostException) throw TMCException(code, "test host", 0);
    return true;
  }
};

template <class Interface>
class Trapped : public host::THostObject<Interface> {
 public:
  Trapped(Interface* inner, Trap& trap) : host::THostObject<Interface>("trapped service"), fInner(inner), fTrap(trap) {}

 protected:
  // Gives up the reference to the inner service. pass hands fInner on unchecked, so no call may
  // come through the wrapper after this.
  void releaseReferences() override { fInner.reset(); }
  Trap& trap() { return fTrap; }
  // The inner service's answer, or `refused`.
  template <class Result, class Call>
  Result pass(const char* name, Result refused, Call&& call) {
    // Result is deduced from refused, which is why callers cast nullptr to the pointer type they
    // answer. On refusal the inner service is not called, so out parameters stay as the caller
    // left them.
    if (fTrap.refuses(name)) return refused;
    return call(fInner.get());
  }

 private:
  TMCCountedPtr<Interface> fInner;
  Trap& fTrap;
};

constexpr MCErr kRefused = mcerr::kNotCarriedOut;

class TrappedAllocator : public Trapped<IHostAllocator> {
 public:
  using Trapped::Trapped;
  void* allocate(size_t size) override {
    return pass("allocate", static_cast<void*>(nullptr), [&](IHostAllocator* a) { return a->allocate(size); });
  }
  void free(void* block) override { freeThrough(block, false); }
  void* allocBlock(size_t size) override {
    return pass("allocBlock", static_cast<void*>(nullptr), [&](IHostAllocator* a) { return a->allocBlock(size); });
  }
  void freeBlock(void* block) override { freeThrough(block, true); }

 private:
  // free and freeBlock share the trap name "free", so arming it catches both, and a refused one
  // leaves its block allocated. The 0 only gives pass a result type, since neither call answers
  // anything.
  void freeThrough(void* block, bool isBlock) {
    pass("free", 0, [&](IHostAllocator* a) {
      isBlock ? a->freeBlock(block) : a->free(block);
      return 0;
    });
  }
};

// A directory iterator whose "first" and "next" go through the trap; a
// refused one answers kNotCarriedOut and stays where it is. After 1,000
// calls of "next" it reports its end, so that a caller that never stops
// still comes back.
class TrappedIterator : public Trapped<IHostDirectoryIterator> {
 public:
  using Trapped::Trapped;
  MCErr first(IHostFileObject* receiver) override {
    return pass("first", kRefused, [&](IHostDirectoryIterator* i) { return i->first(receiver); });
  }
  MCErr next(IHostFileObject* receiver) override {
    // Counted ahead of the trap, so that refused calls use up the limit too; otherwise a loop over
    // an iterator that refuses to move would never reach it.
    ++nextCalls;
    return pass("next", kRefused, [&](IHostDirectoryIterator* i) { return i->next(receiver); });
  }
  bool hasCurrent() override {
    // At nextCalls = 1000 the inner iterator is still asked; from 1001 on the answer is false
    // without asking the trap, so those calls do not appear in counts. first does not set
    // nextCalls back, so the limit holds for the iterator's whole life.
    return nextCalls <= 1000 && pass("hasCurrent", false, [](IHostDirectoryIterator* i) { return i->hasCurrent(); });
  }
  int nextCalls = 0;
};

class TrappedFiles : public Trapped<IHostFileService> {
 public:
  using Trapped::Trapped;
  MCErr newFileObject(IHostFileObject** out) override {
    return pass("newFileObject", kRefused, [&](IHostFileService* f) { return f->newFileObject(out); });
  }
  MCErr newDirectoryIterator(const TMCString& path, int32 options, bool filesOnly,
                             IHostDirectoryIterator** out) override {
    return pass("newDirectoryIterator", kRefused, [&](IHostFileService* f) {
      TMCCountedPtr<IHostDirectoryIterator> iterator;
      const MCErr status = f->newDirectoryIterator(path, options, filesOnly, iterator.put());
      // The caller gets a wrapper on the same trap, so that a failure can also strike in the
      // middle of a listing. Without an iterator out is left alone, and the inner status is
      // answered in both cases.
      if (iterator) {
        auto trapped = host::makeHostObject<TrappedIterator>(iterator.get(), trap());
        host::handOut(out, TMCCountedPtr<IHostDirectoryIterator>(trapped.get()));
      }
      return status;
    });
  }
  IHostStream* openStream(const TMCString& path, int32 mode, int32 flag) override {
    return pass("openStream", static_cast<IHostStream*>(nullptr),
                [&](IHostFileService* f) { return f->openStream(path, mode, flag); });
  }
};

class TrappedComponents : public Trapped<IHostComponentService> {
 public:
  using Trapped::Trapped;
  MCErr getComponent(uint32 family, uint32 code, IMCUnknown** out) override {
    return pass("getComponent", kRefused, [&](IHostComponentService* c) { return c->getComponent(family, code, out); });
  }
  MCErr createInstance(const MCGUID& classId, IMCUnknown* outer, int32 context, const MCGUID& iid,
                       void** out) override {
    return pass("createInstance", kRefused,
                [&](IHostComponentService* c) { return c->createInstance(classId, outer, context, iid, out); });
  }
};

class TrappedScene : public Trapped<IHostSceneUtilities> {
 public:
  using Trapped::Trapped;
  using S = IHostSceneUtilities;
  MCErr activeContext(IHostContext** out) override {
    return pass("activeContext", kRefused, [&](S* s) { return s->activeContext(out); });
  }
  MCErr contentFolders(TMCArray<TMCString>& folders) override {
    return pass("contentFolders", kRefused, [&](S* s) { return s->contentFolders(folders); });
  }
  MCErr newValueNode(real32 value, IHostShaderNode** out) override {
    return pass("newValueNode", kRefused, [&](S* s) { return s->newValueNode(value, out); });
  }
  MCErr newColorNode(real32 r, real32 g, real32 b, IHostShaderNode** out) override {
    return pass("newColorNode", kRefused, [&](S* s) { return s->newColorNode(r, g, b, out); });
  }
  MCErr newTextureMapNode(IHostTexture* texture, const MappingRecord* mapping, IHostShaderNode** out) override {
    return pass("newTextureMapNode", kRefused, [&](S* s) { return s->newTextureMapNode(texture, mapping, out); });
  }
  MCErr newOperatorNode(uint32 op, IHostShaderNode* a, IHostShaderNode* b, IHostShaderNode** out) override {
    return pass("newOperatorNode", kRefused, [&](S* s) { return s->newOperatorNode(op, a, b, out); });
  }
  MCErr newMultiChannelShader(IHostShaderNode* color, IHostShaderNode* reflectivity, IHostShaderNode* glossiness,
                              IHostShaderNode* normal, IHostShaderNode* reflection, IHostShaderNode* refraction,
                              IHostShaderNode* refractionIndex, IHostShaderNode* emission, IHostShaderNode** out,
                              IHostShaderNode* opacity, real32 normalStrength) override {
    return pass("newMultiChannelShader", kRefused, [&](S* s) {
      return s->newMultiChannelShader(color, reflectivity, glossiness, normal, reflection, refraction,
                                      refractionIndex, emission, out, opacity, normalStrength);
    });
  }
  MCErr createMasterShader(IHostShaderNode* root, IMCUnknown* target, IHostMasterShader** out) override {
    return pass("createMasterShader", kRefused, [&](S* s) { return s->createMasterShader(root, target, out); });
  }
};

class TrappedUI : public Trapped<IHostUIService> {
 public:
  using Trapped::Trapped;
  MCErr createElement(uint32 code, IMCUnknown* owner, IMCUnknown** out) override {
    return pass("createElement", kRefused, [&](IHostUIService* u) { return u->createElement(code, owner, out); });
  }
};

template <class T, class Interface>
void offerTrapped(host::Session& session, Interface* inner, Trap& trap) {
  auto service = host::makeHostObject<T>(inner, trap);
  session.offerService(Interface::kIID, static_cast<Interface*>(service.get()));
}

// Every service of the session trapped (the user-interface service too,
// when given).
inline void trapServices(host::Session& session, Trap& trap, IHostUIService* ui = nullptr) {
  offerTrapped<TrappedAllocator>(session, static_cast<IHostAllocator*>(&session.allocator()), trap);
  offerTrapped<TrappedFiles>(session, static_cast<IHostFileService*>(&session.files()), trap);
  offerTrapped<TrappedComponents>(session, static_cast<IHostComponentService*>(&session.components()), trap);
  offerTrapped<TrappedScene>(session, static_cast<IHostSceneUtilities*>(&session.sceneUtilities()), trap);
  // Without a ui no wrapper is made for it, so createElement is neither trapped nor counted.
  if (ui) offerTrapped<TrappedUI>(session, ui, trap);
}

}  // namespace testing_support
