// A fuzzed folder listing through the folder import, as the host runs it:
// create, setContext, prepare (the folder dialog answers the fuzzed folder,
// or is cancelled), the dialog (opened, preselected by the module, then
// changed as a user would), confirmation, perform (once, or again as a redo),
// release. The preselection reads every name, by keyword and as words. The
// folder and its files live in memory. A crash, a sanitizer finding, an
// exception into the host or anything an input leaves behind is a failure.
//
// Input, read with FuzzedDataProvider. From the end: one byte of switches
// (bit 0 cancels the folder dialog, bit 1 performs twice, bits 2-3 leave the
// "IsRo" box (0, 3), tick it (1) or clear it (2) before confirmation), then
// one 16-bit choice per pop-up in the order "Albe", "Glos", "Norm", "Meta",
// "Ambi", "Disp" (0 keeps the module's selection, n selects item (n - 1)
// modulo the item count). From the start: the folder's name, then one file
// name after another, each a string of any bytes ending in a backslash and a
// byte other than a backslash ("\\" stands for one backslash). Half of the
// inputs run again with the host refusing one of its calls (or every call
// from one on), chosen from the input's hash; a run that still answers
// success must have made the master shaders of the run without it.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzHost.h"
#include "ui/HostDialogElements.h"

namespace {

constexpr const char* kFolderBase = "/textures/";
constexpr uint32 kPopups[] = {fourCC("Albe"), fourCC("Glos"), fourCC("Norm"),
                              fourCC("Meta"), fourCC("Ambi"), fourCC("Disp")};
constexpr size_t kPopupCount = sizeof kPopups / sizeof kPopups[0];

struct Choices {
  bool cancel = false;
  bool redo = false;
  int roughnessBox = 0;  // 0 keep, 1 tick, 2 clear
  uint16_t popups[kPopupCount] = {};
};

void choose(host::HostDialog& dialog, const Choices& choices) {
  for (size_t i = 0; i < kPopupCount; ++i) {
    host::PopupMenuElement* menu = dialog.popup(kPopups[i]);
    if (!menu || choices.popups[i] == 0 || menu->items.empty()) continue;
    menu->selected = static_cast<size_t>(choices.popups[i] - 1) % menu->items.size();
  }
  if (host::CheckBoxElement* box = dialog.checkBox(fourCC("IsRo"))) {
    if (choices.roughnessBox == 1) box->checked = true;
    if (choices.roughnessBox == 2) box->checked = false;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  Choices choices;
  const uint8_t switches = input.ConsumeIntegral<uint8_t>();
  choices.cancel = (switches & 1) != 0;
  choices.redo = (switches & 2) != 0;
  choices.roughnessBox = (switches >> 2) & 3;
  if (choices.roughnessBox == 3) choices.roughnessBox = 0;
  for (uint16_t& popup : choices.popups) popup = input.ConsumeIntegral<uint16_t>();

  // The folder and its files, and nothing else.
  host::MemoryFileStore& files = fuzzhost::files();
  files.clear();
  const std::string folder = kFolderBase + input.ConsumeRandomLengthString();
  // A name that folds onto a folder (".", "..") or below a file is no file
  // the folder could hold: the store refuses it.
  if (!files.addFolder(folder)) std::abort();
  while (input.remaining_bytes() > 0) files.addFile(folder + "/" + input.ConsumeRandomLengthString(), "image");

  const uint32_t hash = fuzzhost::inputHash(data, size);
  fuzzhost::runCheckedWithFaults(hash, [&choices, &folder](host::Session& s) {
    bool succeeded = false;
    if (choices.cancel)
      s.dialogs().folderAnswer.reset();
    else
      s.dialogs().folderAnswer = folder;
    host::HostDialog dialog = host::HostDialog::folderImport();
    {
      TMCCountedPtr<I3DExSceneCommand> command = s.create<I3DExSceneCommand>(host::classids::kImportDirectory);
      // A host that refuses memory may leave the module unable to make it.
      if (!command) return false;
      const TMCCountedPtr<IExDataExchanger> exchanger = command.query<IExDataExchanger>();
      if (!exchanger) std::abort();
      command->setContext(static_cast<IHostContext*>(&s.context()));
      if (command->prepare() == mcerr::kNoErr) {
        dialog.open(*exchanger);
        choose(dialog, choices);
        dialog.confirm(*exchanger);
        succeeded = command->perform();
        if (choices.redo) succeeded = command->perform() && succeeded;
      }
    }
    dialog.close();
    return succeeded;
  });
  // Gone with the input, so that each input gives back what it took.
  files.clear();
  return 0;
}
