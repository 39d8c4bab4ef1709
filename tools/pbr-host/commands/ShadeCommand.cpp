// pbr-host shade: evaluates the module's shaders on given inputs, without a
// scene. Every case is read and checked before any shader is made.
#include <algorithm>
#include <cstdio>
#include <iostream>
#include <iterator>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

#include "commands/Commands.h"
#include "core/Utf8Paths.h"
#include "diagnosis/Diagnostics.h"
#include "output/ImportOutput.h"
#include "shade/ShadeRunner.h"

namespace pbrhost {
namespace {

bool stdinIsTerminal() {
#if defined(_WIN32)
  return _isatty(_fileno(stdin)) != 0;
#else
  return isatty(STDIN_FILENO) != 0;
#endif
}

// The text of the cases, and what to call it in a message.
std::string readAll(const Args& args, std::string& source) {
  const ParsedArgs parsed = parseArguments(*findCommand("shade"), args);
  // The name is set before the text is read, because runShade puts it in front of what
  // readShadeCases complains about. No operand and "-" both mean stdin.
  source = parsed.operands.empty() || parsed.operands[0] == "-" ? "stdin" : parsed.operands[0];
  if (parsed.operands.size() > 1) throw UsageError{parsed.operands[1] + ": a second FILE; shade takes one FILE or -"};
  if (parsed.operands.empty() || parsed.operands[0] == "-") {
    // Only a person at a terminal is told how to end the input; piped or redirected input is read
    // without a message.
    if (stdinIsTerminal()) {
#if defined(_WIN32)
      warn("shade: reading cases from stdin; end them with Ctrl-Z and Enter (see pbr-host shade --help)");
#else
      warn("shade: reading cases from stdin; end them with Ctrl-D (see pbr-host shade --help)");
#endif
    }
    return std::string(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
  }
  std::string text;
  // An empty answer means the file was read; otherwise the words become a usage error with the
  // operand as given in front.
  const std::string problem = readTextFile(parsed.operands[0], text);
  if (!problem.empty()) throw UsageError{parsed.operands[0] + ": " + problem};
  return text;
}

// The results laid out for reading: objects one member a line, an array of
// numbers (a colour, a vector) on one line.
void writeLaidOut(const host::Json& value, std::string& out, int depth) {
  using K = host::Json::Kind;
  // At depth 0 members are indented by two spaces and the closing bracket by none. The opening
  // bracket gets no indent, since the caller has already written the key or the indent before it.
  const std::string inner(static_cast<size_t>(depth + 1) * 2, ' ');
  const std::string outer(static_cast<size_t>(depth) * 2, ' ');
  if (value.kind() == K::Object && !value.members().empty()) {
    out += "{\n";
    for (size_t i = 0; i < value.members().size(); ++i) {
      const auto& [key, member] = value.members()[i];
      out += inner + host::quoteJson(key) + ": ";
      writeLaidOut(member, out, depth + 1);
      out += i + 1 < value.members().size() ? ",\n" : "\n";
    }
    out += outer + "}";
    return;
  }
  // An empty array counts as flat. [0.5, 0.5, 1] stays on one line, while [[1, 2], [3, 4]] is
  // broken at the outer level and each pair keeps its own line. Scalars and empty objects get here
  // too, so elements() must be callable on any kind.
  const bool flat = std::none_of(value.elements().begin(), value.elements().end(), [](const host::Json& e) {
    return e.kind() == K::Object || e.kind() == K::Array;
  });
  if (value.kind() != K::Array || flat) {
    out += value.compact();
    return;
  }
  out += "[\n";
  for (size_t i = 0; i < value.elements().size(); ++i) {
    out += inner;
    writeLaidOut(value.elements()[i], out, depth + 1);
    out += i + 1 < value.elements().size() ? ",\n" : "\n";
  }
  out += outer + "]";
}

std::string compactArrays(const host::Json& value) {
  std::string out;
  writeLaidOut(value, out, 0);
  return out;
}

}  // namespace

int runShade(host::Session& session, const Args& args) {
  std::string source;
  const std::string text = readAll(args, source);
  ShadeCases input;
  try {
    input = readShadeCases(text);
  } catch (const UsageError& e) {
    throw UsageError{source + ": " + e.message};
  }

  int code = kOk;
  host::Json results = host::Json::array();
  for (size_t index = 0; index < input.cases.size(); ++index) {
    const ShadeCase& c = input.cases[index];
    host::Json result = host::Json::object();
    result.set("case", host::Json::integer(static_cast<long long>(index)));
    if (c.name) result.set("name", host::Json::string(*c.name));
    // Only ShaderUnavailable is absorbed, and the remaining cases still run. Any other exception
    // leaves the loop before anything is printed, as the output comes after it.
    try {
      const host::Json values = runShadeCase(session, c);
      for (const auto& [key, value] : values.members()) result.set(key, value);
      results.push(std::move(result));
    } catch (const ShaderUnavailable& e) {
      warn("shade: case " + std::to_string(index) + ": " + e.message);
      // The null keeps the place of the failed case, so entry 2 of the printed array is still case
      // 2.
      results.push(host::Json::null());
      code = kFailureStatus;
    }
  }
  // Without input.many the single result is printed bare, as null if its shader was unavailable.
  // front() needs at least one result, so a list that may be empty must have input.many set.
  const host::Json& out = input.many ? results : results.elements().front();
  std::cout << compactArrays(out) << "\n";
  return code;
}

}  // namespace pbrhost
