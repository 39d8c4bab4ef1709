#include "drop/PBRDropPart.h"

#include "drop/PBRDropArea.h"
#include "common/HostServices.h"

PBRDropPart::~PBRDropPart() {
  partValue.clear();
  dropArea.reset();
  releaseHostElement();
}

MCErr PBRDropPart::getDropArea(int32, int32, int32, IMCUnknown** out, bool& handled) {
  TMCCountedPtr<IMCUnknown> previous = TMCCountedPtr<IMCUnknown>::adopt(*out);
  TMCCountedPtr<IMCUnknown> area = dropArea;
  *out = area.detach();
  handled = true;
  return mcerr::kNoErr;
}

bool PBRDropPart::getValue(TMCString& out, uint32 valueType) {
  if (valueType != pbrdrop::kStringValue) return false;
  out = partValue;
  return true;
}

bool PBRDropPart::setValue(const TMCString& value, uint32 valueType) {
  if (valueType != pbrdrop::kStringValue) return false;
  const bool changed = !(value == partValue);
  partValue = value;
  return changed;
}

void PBRDropPart::attach() {
  IHostDialogElement* element = hostElement();
  IHostUIService* ui = hostServices().ui.get();
  if (!ui) return;
  ui->createElement(pbrdrop::kDropAreaCode, element, dropArea.put());
  if (TMCCountedPtr<PBRDropArea> area = queryModuleObject<PBRDropArea>(dropArea.get())) area->setOwner(element);
}
