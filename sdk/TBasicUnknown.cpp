#include "TBasicUnknown.h"

#include <atomic>

namespace mcsdk {
namespace {
// Render threads share components: every count is atomic.
std::atomic<int32> gLiveObjects{0};
}  // namespace
int32 liveObjectCount() { return gLiveObjects.load(); }
}  // namespace mcsdk

TBasicUnknown::TBasicUnknown() { mcsdk::gLiveObjects.fetch_add(1); }
TBasicUnknown::~TBasicUnknown() { mcsdk::gLiveObjects.fetch_sub(1); }

MCErr TBasicUnknown::QueryInterface(const MCGUID& iid, void** out) noexcept {
  return mcsdk::guarded([&] {
    void* const part = sameGUID(iid, IMCUnknown::kIID) ? static_cast<TBasicUnknown*>(this) : findInterface(iid);
    if (!part) {
      if (fOuter) return fOuter->QueryInterface(iid, out);
      return mcerr::kNoInterface;
    }
    // The new reference first: the slot may hold the only reference to this
    // very object. Every part starts with an IMCUnknown, so whatever the slot
    // held can be released through one.
    AddRef();
    IMCUnknown* const previous = static_cast<IMCUnknown*>(*out);
    *out = part;
    if (previous) previous->Release();
    return mcerr::kNoErr;
  });
}

uint32 TBasicUnknown::AddRef() noexcept {
  if (fOuter) return mcsdk::guardedOr<uint32>(0, [&] { return fOuter->AddRef(); });
  return static_cast<uint32>(fRefCount.fetch_add(1) + 1);
}

uint32 TBasicUnknown::Release() noexcept {
  if (fOuter) {
    const uint32 answer = mcsdk::guardedOr(mcerr::kReleaseRefused, [&] { return fOuter->Release(); });
    if (answer == 0xFFFFFFFFu) delete this;
    return answer;
  }
  const int32 after = fRefCount.fetch_sub(1) - 1;
  if (after == 0) {
    delete this;
    return 0;
  }
  if (after < 0) {
    fRefCount.fetch_add(1);
    return mcerr::kReleaseRefused;
  }
  return static_cast<uint32>(after);
}

TBasicPart::~TBasicPart() = default;

void TBasicPart::setPartSite(IMCUnknown* site) noexcept {
  fSite = site;
  if (!site) mcsdk::guardedVoid([&] { fElement.reset(); });
}

IHostDialogElement* TBasicPart::hostElement() {
  if (!fElement && fSite) fElement = queryInterface<IHostDialogElement>(fSite);
  return fElement.get();
}

MCErr TBasicPart::getDropArea(int32, int32, int32, IMCUnknown** out, bool& handled) noexcept {
  handled = false;
  return mcsdk::guarded([&] {
    if (*out) {
      IMCUnknown* const previous = *out;
      *out = nullptr;
      previous->Release();
    }
    return mcerr::kNoErr;
  });
}

MCErr TBasicDropArea::getOwner(IMCUnknown** out) noexcept {
  return mcsdk::guarded([&] {
    // The slot may hold the only other reference to the owner.
    TMCCountedPtr<IMCUnknown> previous = TMCCountedPtr<IMCUnknown>::adopt(*out);
    *out = TMCCountedPtr<IMCUnknown>(fOwner).detach();
    return fOwner ? mcerr::kNoErr : mcerr::kNoInterface;
  });
}
