// Host objects and the ledger that accounts for every one of them.
//
// A host object lives while references to it are held. When its count
// reaches zero it drops the references it holds itself (releaseReferences)
// and becomes a husk that stays in the ledger until teardown, so that one
// release too many is caught and reported instead of touching freed memory.
#pragma once

#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "MCCore.h"
#include "ExtensionInterfaces.h"
#include "HostInterfaces.h"
#include "MCInterfaceList.h"
#include "TMCCountedPtr.h"

namespace host {

class HostObjectBase;

// A point in the ledger's history: how many objects and over-releases it
// had, and how often each object was referenced then.
struct LedgerMark {
  size_t objects = 0;
  size_t overReleases = 0;
  std::vector<int32> counts;
};

class Ledger {
 public:
  static Ledger& instance();
  void add(HostObjectBase* object);
  void noteOverRelease(const char* kind);
  // Objects still referenced and releases below zero, one line each.
  std::vector<std::string> problems() const;
  size_t liveCount() const;
  // Destroys every husk; live objects are destroyed too (after a report).
  void collect();

  // For a run on objects that stay (a session that outlives it): what the
  // run left behind is the objects made since the mark still referenced,
  // objects older than the mark referenced more or less often than then,
  // and the releases below zero since, one line each.
  LedgerMark mark() const;
  std::vector<std::string> problemsSince(const LedgerMark& mark) const;
  // Destroys the objects made since the mark (after a report, live ones
  // too) and forgets the over-releases since; older objects stay.
  void collectSince(const LedgerMark& mark);

 private:
  std::vector<HostObjectBase*> fObjects;
  std::vector<std::string> fOverReleases;
};

class HostObjectBase {
 public:
  explicit HostObjectBase(const char* kind) : fKind(kind) { Ledger::instance().add(this); }
  HostObjectBase(const HostObjectBase&) = delete;
  HostObjectBase& operator=(const HostObjectBase&) = delete;
  virtual ~HostObjectBase() = default;
  const char* kind() const { return fKind; }
  int32 count() const { return fCount; }
  bool released() const { return fCount == 0; }

 protected:
  uint32 addRefImpl() { return static_cast<uint32>(++fCount); }
  uint32 releaseImpl();
  // Drops the references this object holds; called once, when the last
  // reference to it goes.
  virtual void releaseReferences() {}

 private:
  friend class Ledger;
  const char* fKind;
  int32 fCount = 1;
};

// A host object answering the interfaces in the list (IMCUnknown by the first).
template <class... Interfaces>
class THostObject : public HostObjectBase, public Interfaces... {
  using First = std::tuple_element_t<0, std::tuple<Interfaces...>>;

 public:
  explicit THostObject(const char* kind) : HostObjectBase(kind) {}
  MCErr QueryInterface(const MCGUID& iid, void** out) override {
    void* part = findInterface(iid);
    if (!part) return mcerr::kNoInterface;
    // The new reference first: the slot may hold the only one to this object.
    addRefImpl();
    IMCUnknown* const previous = static_cast<IMCUnknown*>(*out);
    *out = part;
    if (previous) previous->Release();
    return mcerr::kNoErr;
  }
  uint32 AddRef() override { return addRefImpl(); }
  uint32 Release() override { return releaseImpl(); }

 protected:
  virtual void* findInterface(const MCGUID& iid) {
    if (sameGUID(iid, IMCUnknown::kIID)) return static_cast<First*>(this);
    return mcsdk::interfaceFromList<THostObject, Interfaces...>(this, iid);
  }
};

// Makes a host object; the caller holds the creation reference.
template <class T, class... Args>
TMCCountedPtr<T> makeHostObject(Args&&... args) {
  return TMCCountedPtr<T>::adopt(new T(std::forward<Args>(args)...));
}

// Hands a new reference to `object` to an out slot (released first if set).
template <class Slot, class T>
void handOut(Slot** out, const TMCCountedPtr<T>& object) {
  TMCCountedPtr<Slot> old = TMCCountedPtr<Slot>::adopt(*out);
  TMCCountedPtr<Slot> copy(object.get());
  *out = copy.detach();
}

}  // namespace host
