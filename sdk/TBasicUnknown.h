// The kit's counting record and the bases of module components. These, and
// TMCCountedPtr, are the only places where AddRef and Release are written by
// hand.
#pragma once

#include <atomic>

#include "ExtensionInterfaces.h"
#include "MCAllocator.h"
#include "MCCore.h"
#include "MCErrorTranslator.h"
#include "MCInterfaceList.h"
#include "TMCCountedPtr.h"

namespace mcsdk {
// Counting records alive in this binary (components and class factories).
int32 liveObjectCount();
}  // namespace mcsdk

// The interfaces a kit base or a component answers besides IMCUnknown (which
// always yields the counting record), in the order tested. Placed in the
// class's protected section.
#define MC_INTERFACE_LIST(Self, ...) \
  void* findInterface(const MCGUID& iid) override { return mcsdk::interfaceFromList<Self, __VA_ARGS__>(this, iid); }

// Every part of a component forwards its IMCUnknown operations to the one
// counting record.
#define MC_FORWARD_UNKNOWN(Counting)                                                  \
  MCErr QueryInterface(const MCGUID& iid, void** out) noexcept override {             \
    return Counting::QueryInterface(iid, out);                                        \
  }                                                                                   \
  uint32 AddRef() noexcept override { return Counting::AddRef(); }                    \
  uint32 Release() noexcept override { return Counting::Release(); }

class TBasicUnknown : public IMCUnknown {
 public:
  TBasicUnknown();
  TBasicUnknown(const TBasicUnknown&) = delete;
  TBasicUnknown& operator=(const TBasicUnknown&) = delete;
  virtual ~TBasicUnknown();

  // What the outer object throws stays here: QueryInterface answers its
  // code, AddRef 0, Release kReleaseRefused.
  MCErr QueryInterface(const MCGUID& iid, void** out) noexcept override;
  uint32 AddRef() noexcept override;
  // On a count that is already 0 the count stays 0 and the answer is
  // kReleaseRefused (the host's kit raises kRefCountBelowZero there).
  uint32 Release() noexcept override;

  void setOuter(IMCUnknown* outer) { fOuter = outer; }
  IMCUnknown* outer() const { return fOuter; }
  int32 refCount() const { return fRefCount.load(); }

  // Module objects live in host memory; null when there is none.
  static void* operator new(size_t size) noexcept { return mcsdk::allocObject(size); }
  static void operator delete(void* block) noexcept { mcsdk::freeObject(block); }

 protected:
  // The interface part answering `iid` other than IMCUnknown, or null; from
  // the class's interface list (MC_INTERFACE_LIST).
  virtual void* findInterface(const MCGUID&) { return nullptr; }

  // Atomic: the host shares shader instances across its render threads.
  std::atomic<int32> fRefCount{1};

 private:
  IMCUnknown* fOuter = nullptr;
};

// The module object behind an interface pointer that answers its class ID.
template <class T>
TMCCountedPtr<T> queryModuleObject(IMCUnknown* object) {
  TMCCountedPtr<T> r;
  if (object) object->QueryInterface(T::kClassID, r.putVoid());
  return r;
}

class TBasicDataExchanger : public TBasicUnknown, public IExDataExchanger {
 public:
  MC_FORWARD_UNKNOWN(TBasicUnknown)
  void* dialogDataAddress() noexcept override { return nullptr; }
  MCErr dialogDataChanged(int32, void*) noexcept override { return mcerr::kNoErr; }
  MCErr handleDialogEvent(int32, IMCUnknown*) noexcept override { return mcerr::kNoErr; }
  int32 dialogDataSize() noexcept override { return 0; }
  int32 dialogDataVersion() noexcept override { return 1; }

 protected:
  MC_INTERFACE_LIST(TBasicDataExchanger, IExDataExchanger)
};

class TBasicShader : public I3DExShader, public TBasicDataExchanger {
 public:
  MC_FORWARD_UNKNOWN(TBasicDataExchanger)
  MCErr getShadingFlags(ShadingFlags&) noexcept override { return mcerr::kNoErr; }
  bool capabilityQuery1() noexcept override { return false; }
  uint32 getImplementedOutputs() noexcept override { return 0; }
  bool capabilityQuery2() noexcept override { return false; }
  MCErr doShade(ShadingResult&, ShadingInput&, void*) noexcept override { return mcerr::kNotImplemented; }
  void computeLighting(LightingResult&, const LightingContext&) noexcept override {}
  MCErr sampleValue(real32&, bool&, void*) noexcept override { return mcerr::kNotImplemented; }
  MCErr sampleColor(TColorRGBA&, bool&, void*) noexcept override { return mcerr::kNotImplemented; }
  real32 sampleVector(TVector3&, ShadingInput) noexcept override { return 0.0f; }
  MCErr sampleReflection(ReflectionSample&, ShadingInput) noexcept override { return mcerr::kNotImplemented; }
  int32 fixedValueQuery(int32& value) noexcept override {
    value = 0;
    return 1;
  }
  int32 fixedIndexQuery() noexcept override { return -1; }

 protected:
  MC_INTERFACE_LIST(TBasicShader, I3DExShader, IExDataExchanger)
};

class TBasicSceneCommand : public I3DExSceneCommand, public TBasicDataExchanger {
 public:
  MC_FORWARD_UNKNOWN(TBasicDataExchanger)
  MCErr commandInfo() noexcept override { return mcerr::kNoErr; }
  MCErr setContext(IMCUnknown*) noexcept override { return mcerr::kNoErr; }
  MCErr prepare() noexcept override { return mcerr::kNoErr; }
  MCErr validate() noexcept override { return mcerr::kNoErr; }
  bool perform() noexcept override { return true; }
  MCErr undo() noexcept override { return mcerr::kNoErr; }
  MCErr redo() noexcept override { return mcerr::kNoErr; }
  bool canUndo() noexcept override { return true; }

 protected:
  MC_INTERFACE_LIST(TBasicSceneCommand, I3DExSceneCommand, IExDataExchanger)
};

class TBasicDataComponent : public I3DExDataComponent, public TBasicDataExchanger {
 public:
  MC_FORWARD_UNKNOWN(TBasicDataExchanger)
  MCErr componentInfo() noexcept override { return mcerr::kNoErr; }
  bool acceptOwner(IMCUnknown*, int32, int32) noexcept override { return true; }
  MCErr ownerChanged() noexcept override { return mcerr::kNoErr; }

 protected:
  MC_INTERFACE_LIST(TBasicDataComponent, I3DExDataComponent, IExDataExchanger)
};

class TBasicPart : public TBasicUnknown, public IMFExPart, public IMFExResponder {
 public:
  MC_FORWARD_UNKNOWN(TBasicUnknown)
  ~TBasicPart() override;
  void setPartSite(IMCUnknown* site) noexcept override;
  MCErr getDropArea(int32, int32, int32, IMCUnknown** out, bool& handled) noexcept override;
  bool getValue(TMCString&, uint32) noexcept override { return false; }
  bool setValue(const TMCString&, uint32) noexcept override { return false; }
  void attach() noexcept override {}
  bool respondToMessage(int32, void*) noexcept override { return false; }

 protected:
  MC_INTERFACE_LIST(TBasicPart, IMFExPart, IMFExResponder)
  // The part's host element, fetched from the site on first use; null while
  // the part is not placed.
  IHostDialogElement* hostElement();
  void releaseHostElement() { fElement.reset(); }

 private:
  IMCUnknown* fSite = nullptr;
  TMCCountedPtr<IHostDialogElement> fElement;
};

class TBasicDropArea : public TBasicUnknown, public IMFExDropArea {
 public:
  MC_FORWARD_UNKNOWN(TBasicUnknown)
  MCErr getOwner(IMCUnknown** out) noexcept override;
  bool acceptsFlavor(const TMCArray<DragFlavor>&, uint32&) noexcept override { return false; }
  MCErr receiveDrop(IHostDragPackage*, uint32) noexcept override { return mcerr::kNoErr; }

 protected:
  MC_INTERFACE_LIST(TBasicDropArea, IMFExDropArea)
  IMCUnknown* fOwner = nullptr;  // no reference: the owner outlives the area
};
