// The command line of pbr-host: its commands, the options each takes, and
// the reading of arguments against them. One table serves the parsing, the
// "did you mean" of a mistyped name, and the word on an option given on the
// wrong side of the command.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cli/UsageError.h"

namespace pbrhost {

using Args = std::vector<std::string>;

struct OptionSpec {
  const char* name;             // "--content"
  const char* value = nullptr;  // what follows it ("DIR"), or null for a flag
};

// Which command a name runs: the app holds one runner for each (a switch
// with no default, so that a command without one does not build).
enum class CommandId { ImportScene, ImportFolder, Shade, Check, CheckWorker };

struct CommandSpec {
  const char* name;                 // "import-scene"
  CommandId id;
  std::vector<OptionSpec> options;  // what may follow the command
  bool offered = true;              // false: internal, not in the help nor a guess
};

// The options that go before the command.
const std::vector<OptionSpec>& globalOptions();
// Every command, in the order the help lists them, the internal
// check-worker last.
const std::vector<CommandSpec>& commandSpecs();
// The command called `name` (an internal one too), or null.
const CommandSpec* findCommand(const std::string& name);
const CommandSpec& commandSpec(CommandId id);

// The number of edits (insert, delete, replace, a swap of two neighbours)
// from `a` to `b`.
size_t editDistance(const std::string& a, const std::string& b);

// The one of `candidates` that `word` most likely mistypes, or "" when none
// is close enough (edit distance, a swap of two neighbours counting once).
std::string nearestName(const std::string& word, const std::vector<std::string>& candidates);

// A command's arguments as read against its table.
struct ParsedArgs {
  std::vector<std::string> operands;                          // in order
  std::vector<std::pair<std::string, std::string>> options;  // name and value ("" for a flag), in order
};

// Reads `args` (what follows the command): "--name VALUE" and "--name=VALUE"
// for an option with a value, "--name" for a flag, anything else (and "-")
// an operand, and everything after "--" an operand. Throws UsageError for a
// name the command does not take, saying what it might have been, and for
// an option without its value.
ParsedArgs parseArguments(const CommandSpec& command, const Args& args);

// The options before the command, read against globalOptions() with the
// same words: from args[0] up to the first word that is not an option (the
// command, whose index is `next`), or up to --help (-h) or --version, which
// end the reading. Throws UsageError as parseArguments does, an option of a
// command given here saying so.
ParsedArgs parseGlobalOptions(const Args& args, size_t& next);

// Why `option`, given before any command, is wrong there: it belongs after
// a command, or it is unknown (with the nearest valid name).
std::string misplacedGlobalOption(const std::string& option);

// The value of an option that takes a whole number: `text` all decimal
// digits (at most nine), from `least` to `most`; nothing otherwise.
std::optional<long> wholeNumberIn(const std::string& text, long least, long most);

// The usage error for a command name that is not one.
UsageError unknownCommand(const std::string& name);

}  // namespace pbrhost
