// import-folder: the folder import command driven as the host drives it,
// with its dialog answered from the command line.
#include <utility>

#include "Commands.h"
#include "Diagnostics.h"
#include "core/ModuleBoundary.h"
#include "ui/HostDialogElements.h"
#include "files/HostFiles.h"

namespace pbrhost {

namespace {
struct FolderOptions {
  std::string folder;
  // Kept in command-line order and applied in that order, so a later --set for the same role is
  // selected last.
  std::vector<std::pair<uint32, std::string>> choices;  // pop-up, item text
  bool roughness = false;
  OutputOptions output;
};

// Answers the id of the pop-up for a role, matched exactly and in lower case; 0 stands for an
// unknown role, which the caller turns into a usage error.
uint32 popupForRole(const std::string& role) {
  static const std::pair<const char*, uint32> kRoles[] = {
      {"albedo", fourCC("Albe")}, {"gloss", fourCC("Glos")},     {"normal", fourCC("Norm")},
      {"metal", fourCC("Meta")},  {"occlusion", fourCC("Ambi")}, {"displacement", fourCC("Disp")},
  };
  for (const auto& [name, id] : kRoles)
    if (role == name) return id;
  return 0;
}

FolderOptions parseOptions(const Args& args) {
  FolderOptions o;
  // A flag of its own, because an empty argument is also taken as the folder and `o.folder` could
  // not tell that from none given.
  bool haveFolder = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Output options are tried first; what they do not claim falls through to the options of this
    // command.
    if (readOutputOption(args, i, o.output)) {
      continue;
    } else if (a == "--roughness") {
      o.roughness = true;
    } else if (a == "--set") {
      if (i + 1 >= args.size()) throw UsageError{"--set needs ROLE=NAME"};
      const std::string& choice = args[++i];
      // Split at the first '=', so a name may hold more of them: "albedo=a=b.png" selects
      // "a=b.png" for albedo.
      const size_t eq = choice.find('=');
      if (eq == std::string::npos) throw UsageError{"--set needs ROLE=NAME, got: " + choice};
      const uint32 popup = popupForRole(choice.substr(0, eq));
      if (popup == 0)
        throw UsageError{"unknown role: " + choice.substr(0, eq) +
                         " (albedo, gloss, normal, metal, occlusion, displacement)"};
      o.choices.emplace_back(popup, choice.substr(eq + 1));
    } else if (!a.empty() && a[0] == '-' && a != "-") {
      throw UsageError{"unknown option for import-folder: " + a};
    } else if (!haveFolder) {
      o.folder = a;
      haveFolder = true;
    } else {
      throw UsageError{"import-folder takes one folder, got a second: " + a};
    }
  }
  if (!haveFolder) throw UsageError{"import-folder needs a folder"};
  return o;
}
}  // namespace

// Drives the command through create, setContext, prepare, the dialog, and perform, then prints the
// result. Usage errors in the arguments, the folder or the preview options are thrown before the
// command is created.
int runImportFolder(host::Session& session, const Args& args) {
  FolderOptions options = parseOptions(args);
  // The host's folder dialog offers only folders that exist.
  if (!host::isFolder(host::normalPath(options.folder))) throw UsageError{"not a folder: " + options.folder};
  preparePreview(options.output);
  // Set before the command exists, so that the answer is in place by the time prepare runs.
  session.dialogs().folderAnswer = options.folder;
  // A role left at "<None>" is looked up in the folder as that name.
  session.files().missingTextures->exclude(options.folder + "/<None>");

  host::HostDialog dialog = host::HostDialog::folderImport();
  host::Json files = host::Json::array();
  host::Json dialogJson = host::Json::object();
  // Stays the status when the command cannot be created; otherwise prepare's answer replaces it.
  MCErr status = mcerr::kClassNotAvailable;
  {
    // The enclosing block ends the life of both counted pointers, `exchanger` before `command`, so
    // these references are gone before the preview is written and the output printed.
    TMCCountedPtr<I3DExSceneCommand> command =
        session.create<I3DExSceneCommand>(host::classids::kImportDirectory);
    if (command) {
      host::intoModule("setContext",
                       [&] { return command->setContext(static_cast<IHostContext*>(&session.context())); });
      status = host::intoModule("prepare", [&] { return command->prepare(); });
      // Queried even when prepare failed, so that the output can still show the dialog's block in
      // the branch below.
      const TMCCountedPtr<IExDataExchanger> exchanger = command.query<IExDataExchanger>();
      if (status == mcerr::kNoErr && exchanger) {
        dialog.open(*exchanger);
        // The "files" of the output are the items of the albedo pop-up, taken before any choice is
        // applied.
        if (const host::PopupMenuElement* albedo = dialog.popup(fourCC("Albe")))
          for (const std::string& item : albedo->items) files.push(host::Json::string(item));
        for (const auto& [popupId, text] : options.choices) {
          host::PopupMenuElement* menu = dialog.popup(popupId);
          // Thrown before confirm and perform, so a mistyped name ends the run without an import.
          if (!menu || !menu->selectText(text))
            throw UsageError{"not an item of the " + host::codeText(popupId) + " pop-up: " + text};
        }
        if (options.roughness)
          if (host::CheckBoxElement* box = dialog.checkBox(fourCC("IsRo"))) box->checked = true;
        dialog.confirm(*exchanger);
        // Read after confirm and before perform, so the block is shown with the choices handed
        // over and before the import runs.
        dialogJson = dialog.blockJson(*exchanger);
        // A perform that fails after a prepare that succeeded is the
        // command's failure.
        if (!host::intoModule("perform", [&] { return command->perform(); })) status = mcerr::kNotCarriedOut;
      } else if (exchanger) {
        dialogJson = dialog.blockJson(*exchanger);
      }
    }
  }

  // A failure does not end the run here: the warning goes to stderr and the document is still
  // printed with its status.
  if (status != mcerr::kNoErr)
    warn(options.folder + ": the module reported a failure (status " + statusText(status) + ")");
  host::Json extra = host::Json::object();
  extra.set("files", std::move(files));
  extra.set("dialog", std::move(dialogJson));
  // Must come before importDocument: writing the preview can add undecodable images to the missing
  // textures, which that document lists.
  const PreviewResult preview = writePreview(session, options.output, "Previews of " + options.folder);
  const int code = finishImport(status, withPreview(importDocument(status, session, extra), preview), options.output,
                                "", preview.undecodable);
  return previewExit(code, preview, "import-folder", options.output);
}

}  // namespace pbrhost
