/*
 * Keeps the dropped path as the part's value and supplies the drop area that fills it. attach
 * creates the area and gives it the host element as owner, so it must run before getDropArea has
 * an area to hand out.
 */
#include "drop/PBRDropPart.h"

#include "drop/PBRDropArea.h"
#include "MCErrorTranslator.h"
#include "common/HostServices.h"

PBRDropPart::~PBRDropPart() {
  partValue.clear();
  // The area goes before the element, which it points to without holding a reference.
  dropArea.reset();
  releaseHostElement();
}

MCErr PBRDropPart::getDropArea(int32, int32, int32, IMCUnknown** out, bool& handled) noexcept {
  handled = true;
  return mcsdk::guarded([&] {
    // Releases what the caller's pointer held on return, so it must come in null or with a
    // reference to give up.
    TMCCountedPtr<IMCUnknown> previous = TMCCountedPtr<IMCUnknown>::adopt(*out);
    TMCCountedPtr<IMCUnknown> area = dropArea;
    *out = area.detach();
    return mcerr::kNoErr;
  });
}

bool PBRDropPart::getValue(TMCString& out, uint32 valueType) noexcept {
  if (valueType != pbrdrop::kStringValue) return false;
  return mcsdk::guardedOr(false, [&] {
    out = partValue;
    return true;
  });
}

bool PBRDropPart::setValue(const TMCString& value, uint32 valueType) noexcept {
  if (valueType != pbrdrop::kStringValue) return false;
  return mcsdk::guardedOr(false, [&] {
    // Copied first: without memory for it the value stays as it was.
    TMCString copy(value);
    // Compared before the move, which empties the copy.
    const bool changed = !(copy == partValue);
    partValue = std::move(copy);
    return changed;
  });
}

void PBRDropPart::attach() noexcept {
  // Without a drop area (the host made none) a drop does nothing.
  mcsdk::guardedVoid([&] {
    IHostDialogElement* element = hostElement();
    IHostUIService* ui = hostServices().ui.get();
    if (!ui) return;
    ui->createElement(pbrdrop::kDropAreaCode, element, dropArea.put());
    if (TMCCountedPtr<PBRDropArea> area = queryModuleObject<PBRDropArea>(dropArea.get())) area->setOwner(element);
  });
}
