#include "ui/HostPartDialog.h"

#include "core/FaultPlan.h"

namespace host {

namespace {
constexpr uint32 kStringValue = fourCC("str ");
}

void HostPartDialog::open(IMFExPart* part, IExDataExchanger* exchanger, bool attach) {
  fPart = TMCCountedPtr<IMFExPart>(part);
  fExchanger = TMCCountedPtr<IExDataExchanger>(exchanger);
  if (!fPart) return;
  fPart->setPartSite(static_cast<IHostDialogElement*>(this));
  if (attach) fPart->attach();
}

void HostPartDialog::close() {
  if (fPart) fPart->setPartSite(nullptr);
  fPart.reset();
  fExchanger.reset();
}

MCErr HostPartDialog::findChild(uint32 id, int32, IHostDialogElement** out) {
  if (refused(CallKind::UI, "findChild")) return mcerr::kOutOfMemory;
  handOut(out, TMCCountedPtr<IHostDialogElement>(id == fId ? static_cast<IHostDialogElement*>(this) : nullptr));
  return id == fId ? mcerr::kNoErr : mcerr::kNotCarriedOut;
}

MCErr HostPartDialog::setElementValue(const void* value, uint32 valueType, int32 notify, int32) {
  if (refused(CallKind::UI, "setElementValue")) return mcerr::kOutOfMemory;
  if (!value || valueType != kStringValue || !fPart) return mcerr::kNotCarriedOut;
  setValueAnswers.push_back(fPart->setValue(*static_cast<const TMCString*>(value), valueType));
  if (!notify || !fExchanger) return mcerr::kNoErr;
  // The dialog hands the part's value to its field whenever they differ.
  TMCString current;
  if (!fPart->getValue(current, kStringValue)) return mcerr::kNoErr;
  auto* block = static_cast<char*>(fExchanger->dialogDataAddress());
  const int32 size = fExchanger->dialogDataSize();
  if (!block || size < 0 || static_cast<size_t>(size) < fFieldOffset + sizeof(TMCString)) return mcerr::kNoErr;
  auto* field = reinterpret_cast<TMCString*>(block + fFieldOffset);
  if (*field == current) return mcerr::kNoErr;
  *field = current;
  ++dataChanges;
  fExchanger->dialogDataChanged(0, nullptr);
  return mcerr::kNoErr;
}

bool HostPartDialog::getElementValue(void* value, uint32 valueType) {
  if (refused(CallKind::UI, "getElementValue")) return false;
  if (!value || !fPart) return false;
  return fPart->getValue(*static_cast<TMCString*>(value), valueType);
}

}  // namespace host
