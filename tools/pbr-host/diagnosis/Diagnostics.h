// What the host can tell about a scene file the module imported nothing
// from, and why a dropped file is not imported.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/Messages.h"
#include "MCCore.h"

namespace pbrhost {

// What the host finds wrong with a scene file, under the module's reading
// rules. `what` follows "FILE: " on the reason line.
struct SceneFinding {
  enum class Kind { None, Unreadable, NotJson, NotAnObject, BadShape, NoMaterials, ImportFailed };
  Kind kind = Kind::None;
  std::string what;
  std::optional<std::string> material;  // BadShape: the material concerned, when one is
  std::optional<int> line, column;      // NotJson: where the reading stopped
};

// What the host can tell about the scene file FILE after an import that
// answered `status` and made `masterShaders` master shaders: for a failure,
// why (the file is missing, a folder or unreadable, is not JSON, its top
// level is not an object, or a member the import walks has the wrong
// shape; otherwise that the module reported the failure); for a success
// that made nothing, that the file holds no material the import reads.
// Kind::None for a success that made master shaders.
SceneFinding diagnoseSceneFile(const std::string& file, MCErr status, size_t masterShaders);

// Whether the text (or the file FILE) starts with a UTF-8 byte-order mark,
// which the module and the host skip.
bool startsWithByteOrderMark(const std::string& text);
bool fileStartsWithByteOrderMark(const std::string& file);

// A channel of a material in FILE that the module does not read, within
// two edits of one it does (a misspelling the import passes over in
// silence): the material's key, the channel's id as written, and the key
// the module reads that it is nearest to.
struct UnknownChannel {
  std::string material, id, nearest;
};
std::vector<UnknownChannel> unknownChannels(const std::string& file);

// The reason line of a finding, without "pbr-host: ": "COMMAND: FILE: what".
std::string reasonLine(const std::string& command, const std::string& file, const SceneFinding& finding);

// Why a drop of FILE on the data component imports nothing (it does not
// exist, is a folder, is not a ".qmx" file), or "" when it is imported.
std::string dropProblem(const std::string& file);

// Where `text` stops being a scene document under the module's reading
// rules: "" when it is JSON whose top level is an object, otherwise what is
// wrong, for example "not JSON: syntax error at line 3, column 7".
std::string sceneTextProblem(const std::string& text);

}  // namespace pbrhost
