/*
 * Turns the words of a command line into options and operands, or into a UsageError that says what
 * was probably meant. Parsing, suggestions and the messages on misplaced options all read the same
 * two tables, built on first use and constant from then on. parseGlobalOptions reads up to the
 * command and gives its index in `next`; parseArguments reads the words after it against that
 * command's row. Both share one reader and pass it a callback that words the error for a name
 * outside their table.
 */
#include "cli/CommandLine.h"

#include <algorithm>

namespace pbrhost {

namespace {

// The preview options, wherever --preview DIR is taken.
const std::vector<OptionSpec> kPreviewOptions = {
    {"--preview", "DIR"}, {"--size", "PX"},      {"--environment", "FILE"}, {"--exposure", "EV"},
    {"--samples", "N"},   {"--max-memory", "MB"}, {"--reference"}, {"--export", "DIR"},
    {"--export-format", "mtlx|gltf|both"}, {"--export-images", "copy|link"}};

// The command's own options stay ahead of the shared ones; nearestName keeps the first of equally
// near names, so on a tie its own option is suggested.
std::vector<OptionSpec> withPreview(std::vector<OptionSpec> options) {
  options.insert(options.end(), kPreviewOptions.begin(), kPreviewOptions.end());
  return options;
}

// Skips internal rows, so unknownCommand neither suggests nor lists check-worker.
std::vector<std::string> commandNames() {
  std::vector<std::string> names;
  for (const CommandSpec& c : commandSpecs())
    if (c.offered) names.emplace_back(c.name);
  return names;
}

// The pointer leads into `options`, so the vector passed in must outlive it. Names are compared
// whole, dashes included.
const OptionSpec* findOption(const std::vector<OptionSpec>& options, const std::string& name) {
  for (const OptionSpec& o : options)
    if (name == o.name) return &o;
  return nullptr;
}

// "a, b and c"
std::string listed(const std::vector<std::string>& names) {
  // The first name is tested before the last, so a single name gets no "and" in front of it.
  std::string text;
  for (size_t i = 0; i < names.size(); ++i)
    text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
  return text;
}

// The commands that take `option`.
std::vector<std::string> commandsTaking(const std::string& option) {
  std::vector<std::string> names;
  for (const CommandSpec& c : commandSpecs())
    if (c.offered && findOption(c.options, option)) names.emplace_back(c.name);
  return names;
}

// For a word of dashes only, the search gives npos, which substr would answer with an exception;
// the min turns it into an empty result.
std::string withoutDashes(const std::string& name) { return name.substr(std::min(name.find_first_not_of('-'), name.size())); }

}  // namespace

// Optimal string alignment distance.
size_t editDistance(const std::string& a, const std::string& b) {
  // d[i][j] is the distance between the first i characters of `a` and the first j of `b`. Row and
  // column 0 stand for an empty prefix, reached by deletions or insertions alone.
  std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
  for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (size_t i = 1; i <= a.size(); ++i)
    for (size_t j = 1; j <= b.size(); ++j) {
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
      // A swap costs one edit on top of the prefixes before both characters: "josb" to "jobs" is
      // 1, where two replacements would make 2. The bounds on i and j keep the index i - 2 from
      // wrapping.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  return d[a.size()][b.size()];
}

const std::vector<OptionSpec>& globalOptions() {
  static const std::vector<OptionSpec> options = {
      {"--module", "PATH"}, {"--help"}, {"--version"}, {"--fail-call", "N[+][:KIND]"}, {"--count-calls"}};
  return options;
}

// The vector is never changed once built, so what findCommand and commandSpec hand out stays valid
// while the program runs.
const std::vector<CommandSpec>& commandSpecs() {
  static const std::vector<CommandSpec> commands = {
      {"import-scene", CommandId::ImportScene,
       withPreview({{"--content", "DIR"}, {"--domains", "NAME[,NAME...]"}, {"--json"}})},
      {"import-folder", CommandId::ImportFolder, withPreview({{"--set", "ROLE=NAME"}, {"--roughness"}, {"--json"}})},
      {"shade", CommandId::Shade, {}},
      {"check", CommandId::Check,
       withPreview({{"--content", "DIR"},
                    {"--jobs", "N"},
                    {"--timeout", "S"},
                    {"--shard", "K/N"},
                    {"--fail-on", "error|warning"},
                    {"--json"},
                    {"--merge"}})},
      // The process check runs for each file (check/CheckWorker.cpp).
      {"check-worker", CommandId::CheckWorker, withPreview({{"--file", "FILE"}, {"--content", "DIR"}}), false},
  };
  return commands;
}

const CommandSpec* findCommand(const std::string& name) {
  for (const CommandSpec& c : commandSpecs())
    if (name == c.name) return &c;
  return nullptr;
}

const CommandSpec& commandSpec(CommandId id) {
  for (const CommandSpec& c : commandSpecs())
    if (c.id == id) return c;
  return commandSpecs().front();  // not reached: every id has its row
}

std::string nearestName(const std::string& word, const std::vector<std::string>& candidates) {
  // Dashes don't count as slips: "-json" is at distance 0 from "--json".
  const std::string bare = withoutDashes(word);
  // One slip in a short name, two in a long one.
  const size_t allowed = bare.size() >= 6 ? 2 : bare.size() >= 3 ? 1 : 0;
  std::string best;
  // Starting one above the allowance lets the strict comparison below both refuse what is too far
  // off and keep the earliest of equal candidates. A word under three letters has no allowance and
  // must match exactly.
  size_t bestDistance = allowed + 1;
  for (const std::string& candidate : candidates) {
    const size_t d = editDistance(bare, withoutDashes(candidate));
    if (d < bestDistance) {
      best = candidate;
      bestDistance = d;
    }
  }
  return best;
}

namespace {

// Reads options of `options` from args[i] on; `unknown` says what is wrong
// with a name that is not among them. Stops at the first operand when
// `stopAtOperand`, and after any name in `stopAfter`; answers where it
// stopped.
template <typename Unknown>
size_t readOptions(const std::vector<OptionSpec>& options, const Args& args, size_t i, bool stopAtOperand,
                   const std::vector<std::string>& stopAfter, ParsedArgs& parsed, Unknown unknown) {
  for (; i < args.size(); ++i) {
    const std::string& a = args[i];
    // An empty word and a lone "-" are operands too.
    if (a.size() < 2 || a[0] != '-') {
      if (stopAtOperand) return i;
      parsed.operands.push_back(a);
      continue;
    }
    // Before the command "--" has no special meaning: it falls through to the lookup and is
    // refused as an unknown option.
    if (a == "--" && !stopAtOperand) {
      parsed.operands.insert(parsed.operands.end(), args.begin() + static_cast<long>(i) + 1, args.end());
      return args.size();
    }
    // Without "=", `eq` is npos and substr keeps the whole word. Only the first "=" splits, so a
    // value may contain others.
    const size_t eq = a.find('=');
    const std::string name = a == "-h" ? "--help" : a.substr(0, eq);
    const OptionSpec* option = findOption(options, name);
    if (!option) throw UsageError{unknown(name)};
    if (!option->value) {
      if (eq != std::string::npos) throw UsageError{name + ": takes no value"};
      parsed.options.emplace_back(name, "");
      if (std::find(stopAfter.begin(), stopAfter.end(), name) != stopAfter.end()) return i + 1;
    } else if (eq != std::string::npos) {
      // "--name=" is accepted and gives an empty value.
      parsed.options.emplace_back(name, a.substr(eq + 1));
    } else if (i + 1 < args.size()) {
      // The next word is the value whatever it looks like, even with a leading dash; the increment
      // keeps it from being read again as an option.
      parsed.options.emplace_back(name, args[++i]);
    } else {
      throw UsageError{name + ": " + option->value + " is missing after it"};
    }
  }
  // Equals args.size() here, which tells parseGlobalOptions' caller that no command followed.
  return i;
}

}  // namespace

ParsedArgs parseArguments(const CommandSpec& command, const Args& args) {
  ParsedArgs parsed;
  // The checks run from the surest explanation to the weakest: a global option on the wrong side,
  // an option of another command, then a likely typo of one of this command's own.
  readOptions(command.options, args, 0, false, {}, parsed, [&](const std::string& name) {
    if (const OptionSpec* global = findOption(globalOptions(), name))
      return name + ": goes before the command (pbr-host " + name +
             (global->value ? std::string(" ") + global->value : "") + " " + command.name + " ...)";
    const std::vector<std::string> others = commandsTaking(name);
    if (!others.empty()) return name + ": not an option of " + command.name + " (it is one of " + listed(others) + ")";
    std::vector<std::string> names;
    for (const OptionSpec& o : command.options) names.emplace_back(o.name);
    const std::string guess = nearestName(name, names);
    return name + ": unknown option" + (guess.empty() ? "" : "; did you mean " + guess + "?");
  });
  return parsed;
}

ParsedArgs parseGlobalOptions(const Args& args, size_t& next) {
  ParsedArgs parsed;
  // After --help or --version `next` is merely the index behind that flag, so look at the parsed
  // options before taking args[next] for a command.
  next = readOptions(globalOptions(), args, 0, true, {"--help", "--version"}, parsed,
                     [](const std::string& name) { return misplacedGlobalOption(name); });
  return parsed;
}

std::string misplacedGlobalOption(const std::string& option) {
  // Drops a "=value" part, for callers that pass the word as it was typed.
  const std::string name = option.substr(0, option.find('='));
  const std::vector<std::string> takers = commandsTaking(name);
  if (!takers.empty()) return name + ": an option of " + listed(takers) + "; it goes after the command";
  std::vector<std::string> names;
  for (const OptionSpec& o : globalOptions()) names.emplace_back(o.name);
  // Global names are tried first, as they are valid in this position; command options are
  // considered only when none of them is near.
  std::string guess = nearestName(name, names);
  if (guess.empty()) {
    names.clear();
    for (const CommandSpec& c : commandSpecs())
      for (const OptionSpec& o : c.options)
        if (std::find(names.begin(), names.end(), o.name) == names.end()) names.emplace_back(o.name);
    guess = nearestName(name, names);
    if (!guess.empty()) guess += ", after the command";
  }
  return name + ": unknown option" + (guess.empty() ? "" : "; did you mean " + guess + "?");
}

UsageError unknownCommand(const std::string& name) {
  // The words other tools take as commands.
  if (name == "help") return UsageError{"help: not a command; for help, pbr-host --help or pbr-host COMMAND --help"};
  if (name == "version") return UsageError{"version: not a command; for the version, pbr-host --version"};
  // "chekc" has five letters, so one slip is allowed, and the swap leads to "check".
  const std::string guess = nearestName(name, commandNames());
  return UsageError{name + ": unknown command; " +
                    (guess.empty() ? "the commands are " + listed(commandNames()) : "did you mean " + guess + "?")};
}

std::optional<long> wholeNumberIn(const std::string& text, long least, long most) {
  // Nine digits at most keep stol from overflowing even a 32-bit long. Signs and spaces are
  // refused, leading zeros are not: "007" gives 7.
  if (text.empty() || text.size() > 9 || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  const long n = std::stol(text);
  if (n < least || n > most) return std::nullopt;
  return n;
}

}  // namespace pbrhost
