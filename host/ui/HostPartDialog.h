// A dialog element holding a module part (IMFExPart) and bound to a string
// field of a component's dialog data block. A value set on the element goes
// to the part's setValue; when the element is told to notify, the part's
// value is handed to the field and the component's dialogDataChanged runs,
// as the host's dialog does when the user changes a part.
#pragma once

#include <vector>

#include "ExtensionInterfaces.h"
#include "core/HostObject.h"

namespace host {

class HostPartDialog : public THostObject<IHostDialogElement> {
 public:
  // `fieldOffset`: where the part's string field sits in the data block.
  explicit HostPartDialog(uint32 id = fourCC("Drop"), size_t fieldOffset = 0)
      : THostObject("part dialog element"), fId(id), fFieldOffset(fieldOffset) {}

  // Binds the part to this element and attaches it; `exchanger` (may be
  // null) is the component whose data block the dialog exchanges.
  void open(IMFExPart* part, IExDataExchanger* exchanger, bool attach = true);
  // Unbinds the part and drops the dialog's references: the part holds this
  // element while it is bound, so a dialog must be closed.
  void close();
  // Closes every dialog still open (at teardown, before the module goes:
  // a command that was unwound may have left one open).
  static void closeAll();

  uint32 elementId() override { return fId; }
  MCErr findChild(uint32 id, int32 options, IHostDialogElement** out) override;
  MCErr setElementValue(const void* value, uint32 valueType, int32 notify, int32 redraw) override;
  bool getElementValue(void* value, uint32 valueType) override;

  // What the part's setValue answered, one entry per value set.
  std::vector<bool> setValueAnswers;
  // How often the dialog handed a new value to the data block.
  int dataChanges = 0;

 protected:
  void releaseReferences() override { close(); }

 private:
  static std::vector<HostPartDialog*>& openDialogs();

  uint32 fId;
  size_t fFieldOffset;
  TMCCountedPtr<IMFExPart> fPart;
  TMCCountedPtr<IExDataExchanger> fExchanger;
};

}  // namespace host
