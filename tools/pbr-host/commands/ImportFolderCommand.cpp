// import-folder: the folder import command driven as the host drives it,
// with its dialog answered from the command line.
#include <optional>
#include <utility>

#include "commands/Commands.h"
#include "core/FaultPlan.h"
#include "core/ModuleBoundary.h"
#include "diagnosis/Diagnostics.h"
#include "files/HostFiles.h"
#include "output/FolderPreselection.h"
#include "output/ImportOutput.h"
#include "ui/HostDialogElements.h"

namespace pbrhost {

namespace {
struct Choice {
  std::string option;  // "--set ROLE=NAME" as given, for messages
  std::string role;
  uint32 popup;
  std::string item;
};

struct FolderOptions {
  std::string folder;
  std::vector<Choice> choices;
  bool roughness = false;
  OutputOptions output;
};

struct Role {
  const char* name;
  uint32 popup;
};
const std::vector<Role>& roles() {
  static const std::vector<Role> table = {
      {"albedo", fourCC("Albe")}, {"gloss", fourCC("Glos")},     {"normal", fourCC("Norm")},
      {"metal", fourCC("Meta")},  {"occlusion", fourCC("Ambi")}, {"displacement", fourCC("Disp")},
  };
  return table;
}

Choice readChoice(const std::string& text) {
  const std::string option = "--set " + text;
  const size_t eq = text.find('=');
  if (eq == std::string::npos) throw UsageError{option + ": ROLE=NAME is expected"};
  const std::string role = text.substr(0, eq);
  std::vector<std::string> names;
  for (const Role& r : roles()) {
    if (role == r.name) return Choice{option, role, r.popup, text.substr(eq + 1)};
    names.emplace_back(r.name);
  }
  const std::string guess = nearestName(role, names);
  std::string all;
  for (const std::string& n : names) all += (all.empty() ? "" : ", ") + n;
  throw UsageError{option + ": unknown role \"" + role + "\"; " +
                   (guess.empty() ? "the roles are " + all : "did you mean " + guess + "?")};
}

// "a, b, c" of at most ten items, and how many more there are.
std::string someItems(const std::vector<std::string>& items) {
  constexpr size_t kShown = 10;
  std::string text;
  for (size_t i = 0; i < items.size() && i < kShown; ++i) text += (i == 0 ? "" : ", ") + items[i];
  if (items.size() > kShown) text += " and " + std::to_string(items.size() - kShown) + " more";
  return text;
}

// Each pop-up's role word and its selected item now (in both "opened" and
// "confirmed"); none when a pop-up was not filled.
std::vector<FolderPopup> popupsOf(host::HostDialog& dialog) {
  std::vector<FolderPopup> popups;
  for (const Role& r : roles()) {
    const host::PopupMenuElement* menu = dialog.popup(r.popup);
    if (!menu || menu->items.empty()) return {};
    popups.push_back(FolderPopup{r.name, menu->selectedText(), menu->selectedText()});
  }
  return popups;
}

// The pop-ups at their confirmation against `opened`, explained.
FolderPreselection explainDialog(host::HostDialog& dialog, const std::vector<FolderPopup>& opened, bool roughnessOpened) {
  std::vector<FolderPopup> popups = popupsOf(dialog);
  if (popups.empty() || popups.size() != opened.size()) return {};
  for (size_t i = 0; i < popups.size(); ++i) popups[i].opened = opened[i].opened;
  const host::CheckBoxElement* box = dialog.checkBox(fourCC("IsRo"));
  const host::PopupMenuElement* albedo = dialog.popup(fourCC("Albe"));
  return explainPreselection(albedo->items, popups, roughnessOpened, box && box->checked);
}

// FOLDER/NAME for a subfolder "NAME/".
std::string joinedPath(std::string folder, const std::string& below) {
  if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '/';
  return folder + below.substr(0, below.size() - 1);
}

FolderOptions parseOptions(const Args& args) {
  const ParsedArgs parsed = parseArguments(*findCommand("import-folder"), args);
  FolderOptions o;
  for (const auto& [name, value] : parsed.options) {
    if (takeOutputOption(name, value, o.output)) continue;
    if (name == "--roughness") o.roughness = true;
    else if (name == "--set") o.choices.push_back(readChoice(value));
  }
  if (parsed.operands.empty()) throw UsageError{"DIR is missing (pbr-host import-folder DIR ...)"};
  if (parsed.operands.size() > 1) throw UsageError{parsed.operands[1] + ": a second DIR; import-folder takes one"};
  o.folder = parsed.operands[0];
  return o;
}
}  // namespace

int runImportFolder(host::Session& session, const Args& args) {
  FolderOptions options = parseOptions(args);
  // The host's folder dialog offers only folders that exist.
  const std::string problem = pathProblem(options.folder, PathWanted::Folder);
  if (!problem.empty()) throw UsageError{options.folder + ": " + problem};
  preparePreview(options.output, "import-folder", {options.folder});
  session.dialogs().folderAnswer = options.folder;
  // A role left at "<None>" is looked up in the folder as that name.
  session.files().missingTextures->exclude(options.folder + "/<None>");

  host::HostDialog dialog = host::HostDialog::folderImport();
  host::Json files = host::Json::array();
  host::Json dialogJson = host::Json::object();
  FolderPreselection explained;
  MCErr status = mcerr::kClassNotAvailable;
  {
    TMCCountedPtr<I3DExSceneCommand> command =
        session.create<I3DExSceneCommand>(host::classids::kImportDirectory);
    if (command) {
      host::intoModule("setContext",
                       [&] { return command->setContext(static_cast<IHostContext*>(&session.context())); });
      status = host::intoModule("prepare", [&] { return command->prepare(); });
      const TMCCountedPtr<IExDataExchanger> exchanger = command.query<IExDataExchanger>();
      if (status == mcerr::kNoErr && exchanger) {
        const MCErr openStatus = dialog.open(*exchanger);
        if (const host::PopupMenuElement* albedo = dialog.popup(fourCC("Albe")))
          for (const std::string& item : albedo->items) files.push(host::Json::string(item));
        const std::vector<FolderPopup> opened = popupsOf(dialog);
        const host::CheckBoxElement* roughnessBox = dialog.checkBox(fourCC("IsRo"));
        const bool roughnessOpened = roughnessBox && roughnessBox->checked;
        // A dialog the module could not fill (it answered a failure to its
        // opening, or the host refused a call meanwhile) is the command's
        // failure, not a mistake of the user's --set: the dialog is not
        // confirmed, and the status is the module's.
        const bool unfilled = openStatus != mcerr::kNoErr || host::FaultPlan::instance().refusedCount() > 0;
        std::optional<std::string> notApplied;
        for (const Choice& choice : options.choices) {
          host::PopupMenuElement* menu = dialog.popup(choice.popup);
          const bool offered = menu && menu->selectText(choice.item);
          if (offered) continue;
          if (unfilled) {
            notApplied = choice.option;
            break;
          }
          if (!menu) throw UsageError{choice.option + ": the dialog offers no choice for " + choice.role};
          throw UsageError{choice.option + ": \"" + choice.item + "\" is not offered for " + choice.role +
                           "; the choices are " + someItems(menu->items)};
        }
        if (notApplied) {
          status = openStatus != mcerr::kNoErr ? openStatus : mcerr::kNotCarriedOut;
          warn("import-folder: " + *notApplied + ": not applied: the module could not fill the dialog" +
               (host::FaultPlan::instance().refusedCount() > 0 ? " (the host refused a call it made)" : ""));
          dialogJson = dialog.blockJson(*exchanger);
          explained = explainDialog(dialog, opened, roughnessOpened);
        } else {
          if (options.roughness)
            if (host::CheckBoxElement* box = dialog.checkBox(fourCC("IsRo"))) box->checked = true;
          dialog.confirm(*exchanger);
          dialogJson = dialog.blockJson(*exchanger);
          explained = explainDialog(dialog, opened, roughnessOpened);
          // A perform that fails after a prepare that succeeded is the
          // command's failure.
          if (!host::intoModule("perform", [&] { return command->perform(); })) status = mcerr::kNotCarriedOut;
        }
      } else if (exchanger) {
        dialogJson = dialog.blockJson(*exchanger);
      }
    }
  }

  const std::string subject = "import-folder: " + options.folder;
  if (status != mcerr::kNoErr) warn(subject + ": the module reported a failure (status " + statusText(status) + ")");
  host::Json extra = host::Json::object();
  const bool noImages = files.elements().size() <= 1;
  extra.set("files", std::move(files));
  extra.set("dialog", std::move(dialogJson));
  extra.set("preselection", std::move(explained.preselection));
  extra.set("unused", std::move(explained.unused));
  for (const std::string& line : explained.warnings) warn(subject + ": " + line);
  // A downloaded asset may keep its maps a folder further down.
  if (status == mcerr::kNoErr && noImages)
    if (const std::optional<std::string> below = subfolderWithImages(options.folder))
      warn(subject + ": holds no images, but its subfolder " + *below + " does (pbr-host import-folder " +
           joinedPath(options.folder, *below) + ")");
  const PreviewResult preview = writePreview(session, options.output, "import-folder", "Previews of " + options.folder);
  const int code = finishImport(status, session, extra, preview, options.output, subject, "");
  return previewExit(code, preview, "import-folder", options.output);
}

}  // namespace pbrhost
