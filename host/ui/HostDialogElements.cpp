/*
 * Keeps a dialog as a tree of counted elements and moves values between them and the module's data
 * block at fixed byte offsets. The constructor makes a pop-up or check box for each binding with
 * an element ID. open copies the flags in and hands the top element to the module's event handler,
 * confirm writes the element values back, and blockJson prints the fields. All three call
 * blockFits first, because the offsets are then used without further checks.
 */
#include "ui/HostDialogElements.h"

#include "ExtensionInterfaces.h"
#include "core/FaultPlan.h"
#include "core/ModuleBoundary.h"

namespace host {

// Searches depth first, comparing a child before its own subtree, so with duplicate IDs the first
// in that order wins. The element the search starts from is not compared itself.
template <class... Extra>
MCErr TDialogElement<Extra...>::findChild(uint32 childId, int32 options, IHostDialogElement** out) {
  if (refused(CallKind::UI, "findChild")) return mcerr::kOutOfMemory;
  // Releases the reference the caller's pointer may still hold from an earlier search. On entry
  // *out must therefore be null or an owned reference, never uninitialised.
  TMCCountedPtr<IHostDialogElement>::adopt(*out).reset();
  *out = nullptr;
  // The search below the children is the host's own.
  const OwnCalls own;
  for (const auto& child : children) {
    if (!child) continue;
    if (child->elementId() == childId) {
      handOut(out, child);
      return mcerr::kNoErr;
    }
    if (child->findChild(childId, options, out) == mcerr::kNoErr && *out) return mcerr::kNoErr;
  }
  return mcerr::kNotCarriedOut;
}
// The template's findChild is defined in this source file, so each variant used elsewhere has to
// be instantiated here or it will not link.
template class TDialogElement<>;
template class TDialogElement<IHostPopupMenu>;

// ---------------------------------------------------------------- pop-up menu

MCErr PopupMenuElement::appendItem(const TMCString& text) {
  if (refused(CallKind::UI, "appendItem")) return mcerr::kOutOfMemory;
  items.emplace_back(text.data(), text.length());
  return mcerr::kNoErr;
}

MCErr PopupMenuElement::selectItem(int32 index, int32 notify) {
  if (refused(CallKind::UI, "selectItem")) return mcerr::kOutOfMemory;
  // Noted before the range check, so a rejected index leaves its notify value here too. With three
  // items, 0 to 2 are accepted; 3 or -1 keeps the old selection.
  selectNotifies.push_back(notify);
  if (index < 0 || static_cast<size_t>(index) >= items.size()) return mcerr::kNotCarriedOut;
  selected = static_cast<size_t>(index);
  return mcerr::kNoErr;
}

// Takes the first item whose text matches exactly; without a match the old selection stays.
bool PopupMenuElement::selectText(const std::string& text) {
  for (size_t i = 0; i < items.size(); ++i)
    if (items[i] == text) {
      selected = i;
      return true;
    }
  return false;
}

// The index was checked when it was set and stays valid as long as items only grows.
std::string PopupMenuElement::selectedText() const { return selected ? items[*selected] : std::string(); }

MCErr PopupMenuElement::setElementValue(const void* value, uint32 valueType, int32, int32) {
  if (refused(CallKind::UI, "setElementValue")) return mcerr::kOutOfMemory;
  if (!value || valueType != valuetypes::kText) return mcerr::kNotCarriedOut;
  // The type code is all that tells what value points to, so a caller passing kText must hand over
  // a TMCString.
  const auto* text = static_cast<const TMCString*>(value);
  return selectText(std::string(text->data(), text->length())) ? mcerr::kNoErr : mcerr::kNotCarriedOut;
}

bool PopupMenuElement::getElementValue(void* value, uint32 valueType) {
  if (refused(CallKind::UI, "getElementValue")) return false;
  if (!value || valueType != valuetypes::kText) return false;
  // With nothing selected this still succeeds and hands back an empty text.
  const std::string text = selectedText();
  static_cast<TMCString*>(value)->assign(text.data(), text.size());
  return true;
}

// ---------------------------------------------------------------- check box

MCErr CheckBoxElement::setElementValue(const void* value, uint32 valueType, int32, int32) {
  if (refused(CallKind::UI, "setElementValue")) return mcerr::kOutOfMemory;
  if (!value || valueType != valuetypes::kBool) return mcerr::kNotCarriedOut;
  // Counts accepted calls only; a refused call or a wrong type has returned by now.
  ++setCalls;
  checked = *static_cast<const bool*>(value);
  return mcerr::kNoErr;
}

bool CheckBoxElement::getElementValue(void* value, uint32 valueType) {
  if (refused(CallKind::UI, "getElementValue")) return false;
  if (!value || valueType != valuetypes::kBool) return false;
  *static_cast<bool*>(value) = checked;
  return true;
}

// ---------------------------------------------------------------- dialog

HostDialog::HostDialog(uint32 topId, std::vector<DialogBinding> bindings, size_t blockSize)
    : fTop(makeHostObject<DialogElement>("dialog element", topId)),
      fBindings(std::move(bindings)),
      fBlockSize(blockSize) {
  for (const DialogBinding& b : fBindings) {
    // The binding stays in fBindings without an element, so blockJson still prints the field while
    // confirm leaves it as it is.
    if (b.elementId == 0) continue;
    if (b.kind == DialogBinding::Kind::Text) {
      fPopups.push_back(makeHostObject<PopupMenuElement>(b.elementId));
      fTop->add(static_cast<IHostDialogElement*>(fPopups.back().get()));
    } else {
      fCheckBoxes.push_back(makeHostObject<CheckBoxElement>(b.elementId));
      fTop->add(fCheckBoxes.back().get());
    }
  }
}

HostDialog::~HostDialog() = default;

// The typed lists and the tree each hold a reference to every element, so both have to let go
// before the elements can be freed.
void HostDialog::close() {
  fPopups.clear();
  fCheckBoxes.clear();
  fTop.reset();
}

HostDialog HostDialog::folderImport() {
  using K = DialogBinding::Kind;
  // The offsets must match the module's own block layout, since fields are reached by casting at
  // them. Neighbouring texts lie 32 bytes apart, as at 208 and 240.
  return HostDialog(fourCC("TopN"),
                    {
                        {"albedoFile", 0, K::Text, fourCC("Albe")},
                        {"glossFile", 32, K::Text, fourCC("Glos")},
                        {"isRoughness", 64, K::Flag, fourCC("IsRo")},
                        {"normalFile", 72, K::Text, fourCC("Norm")},
                        {"metalFile", 104, K::Text, fourCC("Meta")},
                        {"occlusionFile", 136, K::Text, fourCC("Ambi")},
                        {"displacementFile", 168, K::Text, fourCC("Disp")},
                        {"folderPath", 208, K::Text, 0},
                        {"folderName", 240, K::Text, 0},
                    },
                    280);
}

// An ID of 0 finds nothing, because the constructor makes no element for it.
PopupMenuElement* HostDialog::popup(uint32 id) const {
  for (const auto& p : fPopups)
    if (p->id == id) return p.get();
  return nullptr;
}

CheckBoxElement* HostDialog::checkBox(uint32 id) const {
  for (const auto& c : fCheckBoxes)
    if (c->id == id) return c.get();
  return nullptr;
}

namespace {
void* blockOf(IExDataExchanger& exchanger) {
  return intoModule("dialogDataAddress", [&] { return exchanger.dialogDataAddress(); });
}
}  // namespace

bool HostDialog::blockFits(IExDataExchanger& exchanger) const {
  const int32 size = intoModule("dialogDataSize", [&] { return exchanger.dialogDataSize(); });
  // The sign is tested before the cast: -1 as size_t would be huge and pass as large enough. A
  // block larger than needed is accepted.
  return blockOf(exchanger) && size >= 0 && static_cast<size_t>(size) >= fBlockSize;
}

MCErr HostDialog::open(IExDataExchanger& exchanger) {
  if (!blockFits(exchanger)) return mcerr::kNotCarriedOut;
  const auto* block = static_cast<const uint8*>(blockOf(exchanger));
  // Only flags are copied in, any non-zero byte counting as ticked. The pop-ups were created
  // without items, so there is no text to select before the handler has filled them.
  for (const DialogBinding& b : fBindings)
    if (b.kind == DialogBinding::Kind::Flag)
      if (CheckBoxElement* box = checkBox(b.elementId)) box->checked = block[b.offset] != 0;
  return intoModule("handleDialogEvent", [&] {
    return exchanger.handleDialogEvent(dialogevents::kOpened, static_cast<IHostDialogElement*>(fTop.get()));
  });
}

bool HostDialog::confirm(IExDataExchanger& exchanger) {
  if (!blockFits(exchanger)) return false;
  // Writing the confirmed values into the block is the host's own doing.
  const OwnCalls own;
  auto* block = static_cast<uint8*>(blockOf(exchanger));
  for (const DialogBinding& b : fBindings) {
    if (b.kind == DialogBinding::Kind::Flag) {
      if (const CheckBoxElement* box = checkBox(b.elementId)) block[b.offset] = box->checked ? 1 : 0;
    } else if (const PopupMenuElement* menu = popup(b.elementId)) {
      const std::string text = menu->selectedText();
      // Assigns to the string already living in the block, so the module must have constructed it.
      // A pop-up without a selection empties the field.
      reinterpret_cast<TMCString*>(block + b.offset)->assign(text.data(), text.size());
    }
  }
  return true;
}

Json HostDialog::blockJson(IExDataExchanger& exchanger) const {
  Json j = Json::object();
  // A block that does not fit gives an empty object, not an error.
  if (!blockFits(exchanger)) return j;
  const auto* block = static_cast<const uint8*>(blockOf(exchanger));
  for (const DialogBinding& b : fBindings) {
    if (b.kind == DialogBinding::Kind::Flag) {
      j.set(b.field, Json::boolean(block[b.offset] != 0));
    } else {
      const auto* text = reinterpret_cast<const TMCString*>(block + b.offset);
      j.set(b.field, Json::string(std::string(text->data(), text->length())));
    }
  }
  return j;
}

}  // namespace host
