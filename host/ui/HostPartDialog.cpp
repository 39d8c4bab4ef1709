/*
 * Plays the host's side of a dialog around one module part. A value set on the element goes to the
 * part, is read back, and reaches the component's data block only where it differs from the field.
 * Open dialogs stand in one shared list: open adds to it, close removes from it, and closeAll
 * relies on that removal to end its loop.
 */
#include "ui/HostPartDialog.h"

#include <algorithm>

#include "core/FaultPlan.h"
#include "core/ModuleBoundary.h"

namespace host {

namespace {
constexpr uint32 kStringValue = fourCC("str ");
}

std::vector<HostPartDialog*>& HostPartDialog::openDialogs() {
  static std::vector<HostPartDialog*> dialogs;
  return dialogs;
}

void HostPartDialog::open(IMFExPart* part, IExDataExchanger* exchanger, bool attach) {
  fPart = TMCCountedPtr<IMFExPart>(part);
  fExchanger = TMCCountedPtr<IExDataExchanger>(exchanger);
  if (!fPart) return;
  // Listed before the first call into the module, so closeAll still finds this dialog if
  // setPartSite or attach is unwound.
  openDialogs().push_back(this);
  intoModule("setPartSite", [&] { fPart->setPartSite(static_cast<IHostDialogElement*>(this)); });
  if (attach) intoModule("attach", [&] { fPart->attach(); });
}

void HostPartDialog::close() {
  std::vector<HostPartDialog*>& open = openDialogs();
  // Harmless for a dialog that is not listed, so close may run again from releaseReferences.
  open.erase(std::remove(open.begin(), open.end(), this), open.end());
  // The part may hold the only reference to this element: keep it until
  // the part has let go.
  TMCCountedPtr<IHostDialogElement> self;
  if (!released()) self = TMCCountedPtr<IHostDialogElement>(static_cast<IHostDialogElement*>(this));
  if (fPart) intoModule("setPartSite", [&] { fPart->setPartSite(nullptr); });
  fPart.reset();
  fExchanger.reset();
}

void HostPartDialog::closeAll() {
  while (!openDialogs().empty()) openDialogs().back()->close();
}

MCErr HostPartDialog::findChild(uint32 id, int32, IHostDialogElement** out) {
  if (refused(CallKind::UI, "findChild")) return mcerr::kOutOfMemory;
  handOut(out, TMCCountedPtr<IHostDialogElement>(id == fId ? static_cast<IHostDialogElement*>(this) : nullptr));
  return id == fId ? mcerr::kNoErr : mcerr::kNotCarriedOut;
}

MCErr HostPartDialog::setElementValue(const void* value, uint32 valueType, int32 notify, int32) {
  if (refused(CallKind::UI, "setElementValue")) return mcerr::kOutOfMemory;
  // The type code is the only sign that the untyped pointer leads to a TMCString, so it is checked
  // before the cast.
  if (!value || valueType != kStringValue || !fPart) return mcerr::kNotCarriedOut;
  const TMCString& text = *static_cast<const TMCString*>(value);
  setValueAnswers.push_back(intoModule("setValue", [&] { return fPart->setValue(text, valueType); }));
  if (!notify || !fExchanger) return mcerr::kNoErr;
  // The dialog hands the part's value to its field whenever they differ.
  TMCString current;
  // Read back instead of using text, because the part may hold something else than it was given.
  if (!intoModule("getValue", [&] { return fPart->getValue(current, kStringValue); })) return mcerr::kNoErr;
  auto* block = static_cast<char*>(intoModule("dialogDataAddress", [&] { return fExchanger->dialogDataAddress(); }));
  const int32 size = intoModule("dialogDataSize", [&] { return fExchanger->dialogDataSize(); });
  // A negative size is ruled out before the cast, which would turn it into a huge one. With a
  // 32-byte string at offset 72, the block needs at least 104 bytes.
  if (!block || size < 0 || static_cast<size_t>(size) < fFieldOffset + sizeof(TMCString)) return mcerr::kNoErr;
  auto* field = reinterpret_cast<TMCString*>(block + fFieldOffset);
  if (*field == current) return mcerr::kNoErr;
  *field = current;
  ++dataChanges;
  intoModule("dialogDataChanged", [&] { return fExchanger->dialogDataChanged(0, nullptr); });
  return mcerr::kNoErr;
}

bool HostPartDialog::getElementValue(void* value, uint32 valueType) {
  if (refused(CallKind::UI, "getElementValue")) return false;
  if (!value || !fPart) return false;
  return intoModule("getValue", [&] { return fPart->getValue(*static_cast<TMCString*>(value), valueType); });
}

}  // namespace host
