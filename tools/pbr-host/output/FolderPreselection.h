// What import-folder says about the dialog: for each pop-up the file it held
// when confirmed and why ("preselection"), and every offered image no pop-up
// held, with the reason ("unused"). The reasons are the module's own: its
// reading of texture-set names (builder/TextureSetNames.h) is linked here
// and run on the items the module offered.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "core/HostJson.h"

namespace pbrhost {

// One pop-up in the dialog's order ("Albe", "Glos", "Norm", "Meta", "Ambi",
// "Disp"): its --set role word, the item the module selected when the
// dialog opened and the item it held when confirmed.
struct FolderPopup {
  std::string role;
  std::string opened;
  std::string confirmed;
};

struct FolderPreselection {
  host::Json preselection = host::Json::array();
  host::Json unused = host::Json::array();
  // One line each for stderr: a normal map in the other convention, a
  // module that preselected otherwise than its reading says.
  std::vector<std::string> warnings;
};

// `items` are the pop-up items ("<None>" first); `popups` the six pop-ups;
// `roughnessOpened` and `roughnessConfirmed` the "IsRo" box at the two times.
FolderPreselection explainPreselection(const std::vector<std::string>& items, const std::vector<FolderPopup>& popups,
                                       bool roughnessOpened, bool roughnessConfirmed);

// The readable lines of "preselection" and "unused".
void printPreselection(std::ostream& out, const host::Json& preselection, const host::Json& unused);

// For a folder that holds no images: the first of its subfolders (in byte
// order) that does, as "NAME/", or nothing.
std::optional<std::string> subfolderWithImages(const std::string& folder);

}  // namespace pbrhost
