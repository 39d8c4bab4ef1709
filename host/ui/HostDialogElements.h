// The host's dialogs for module commands: a tree of elements under a top
// element, the binding of elements to fields of the command's data block
// (the host's resource description), opening (the top element announces it
// with event 5109) and confirmation (element values into the block).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/HostJson.h"
#include "core/HostObject.h"

namespace host {

namespace dialogevents {
constexpr int32 kOpened = 5109;
}

namespace valuetypes {
constexpr uint32 kBool = fourCC("bool");
constexpr uint32 kText = fourCC("str ");
}  // namespace valuetypes

// An element with an ID and children; findChild searches the subtree.
template <class... Extra>
class TDialogElement : public THostObject<IHostDialogElement, Extra...> {
 public:
  TDialogElement(const char* kind, uint32 elementCode) : THostObject<IHostDialogElement, Extra...>(kind), id(elementCode) {}
  uint32 elementId() override { return id; }
  MCErr findChild(uint32 childId, int32 options, IHostDialogElement** out) override;
  MCErr setElementValue(const void*, uint32, int32, int32) override { return mcerr::kNotCarriedOut; }
  bool getElementValue(void*, uint32) override { return false; }

  void add(IHostDialogElement* child) { children.emplace_back(child); }

  const uint32 id;
  std::vector<TMCCountedPtr<IHostDialogElement>> children;

 protected:
  void releaseReferences() override { children.clear(); }
};

using DialogElement = TDialogElement<>;

class PopupMenuElement : public TDialogElement<IHostPopupMenu> {
 public:
  explicit PopupMenuElement(uint32 elementCode) : TDialogElement("pop-up menu", elementCode) {}
  MCErr appendItem(const TMCString& text) override;
  MCErr selectItem(int32 index, int32 notify) override;
  // "str ": the selected item's text / the item with that text.
  MCErr setElementValue(const void* value, uint32 valueType, int32 notify, int32 redraw) override;
  bool getElementValue(void* value, uint32 valueType) override;

  // Selects the item with this text; false when there is none.
  bool selectText(const std::string& text);
  // The selected item's text, empty when nothing is selected.
  std::string selectedText() const;

  std::vector<std::string> items;
  std::optional<size_t> selected;
  std::vector<int32> selectNotifies;  // second argument of every selectItem
};

class CheckBoxElement : public TDialogElement<> {
 public:
  explicit CheckBoxElement(uint32 elementCode) : TDialogElement("check box", elementCode) {}
  MCErr setElementValue(const void* value, uint32 valueType, int32 notify, int32 redraw) override;
  bool getElementValue(void* value, uint32 valueType) override;

  bool checked = false;
  int setCalls = 0;
};

// Where an element's value lives in the data block.
struct DialogBinding {
  std::string field;   // the name printed for the field
  size_t offset;       // in the data block
  enum class Kind { Text, Flag } kind;
  uint32 elementId;    // 0: a field no element edits
};

class HostDialog {
 public:
  HostDialog(uint32 topId, std::vector<DialogBinding> bindings, size_t blockSize);
  HostDialog(const HostDialog&) = delete;
  HostDialog& operator=(const HostDialog&) = delete;
  HostDialog(HostDialog&&) = default;
  HostDialog& operator=(HostDialog&&) = default;
  ~HostDialog();

  // The folder import's dialog: top "TopN", pop-ups "Albe", "Glos", "Norm",
  // "Meta", "Ambi", "Disp", check box "IsRo", on the 280-byte block.
  static HostDialog folderImport();

  DialogElement& top() { return *fTop; }
  PopupMenuElement* popup(uint32 id) const;
  CheckBoxElement* checkBox(uint32 id) const;

  // False when the exchanger's block is smaller than the bindings need.
  bool blockFits(IExDataExchanger& exchanger) const;
  // Shows the block's flags in their check boxes, then the top element
  // announces that the dialog has opened.
  MCErr open(IExDataExchanger& exchanger);
  // Each bound element's value into its field: a pop-up's selected item
  // text, a check box's state.
  bool confirm(IExDataExchanger& exchanger);
  // Every bound field as it stands in the block, in binding order.
  Json blockJson(IExDataExchanger& exchanger) const;
  // Drops the element tree (the dialog has gone); nothing else may be
  // called afterwards.
  void close();

 private:
  TMCCountedPtr<DialogElement> fTop;
  std::vector<TMCCountedPtr<PopupMenuElement>> fPopups;
  std::vector<TMCCountedPtr<CheckBoxElement>> fCheckBoxes;
  std::vector<DialogBinding> fBindings;
  size_t fBlockSize;
};

}  // namespace host
