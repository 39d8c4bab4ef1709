/*
 * Formats the result of an import for stdout, either as one JSON document or as an indented tree
 * for reading. printImportOutput takes the master shaders from the session once and uses them for
 * both forms; printTree walks each shader's node recursively, and statusText gives both forms the
 * same status text.
 */
#include <cstdio>
#include <iostream>

#include "Commands.h"

namespace pbrhost {

std::string statusText(MCErr status) {
  char buffer[16];
  // Padded to eight digits: 5 gives "0x00000005". That is ten characters and the terminator, which
  // fit the buffer.
  std::snprintf(buffer, sizeof buffer, "0x%08X", static_cast<unsigned>(status));
  return buffer;
}

namespace {
// One line per node, children indented below their parent.
void printTree(const host::Json& node, const std::string& label, int depth) {
  const std::string indent(static_cast<size_t>(depth) * 2, ' ');
  const std::string prefix = indent + (label.empty() ? "" : label + ": ");
  using K = host::Json::Kind;
  // Scalars, arrays and nulls end the recursion on one line of compact JSON.
  if (node.kind() != K::Object) {
    std::cout << prefix << node.compact() << "\n";
    return;
  }
  const auto& m = node.members();
  if (m.size() == 1 && m[0].first == "surface") {
    std::cout << prefix << "surface\n";
    for (const auto& [key, value] : m[0].second.members()) printTree(value, key, depth + 1);
  } else if (!m.empty() && m[0].first == "component") {
    std::cout << prefix << "component " << m[0].second.text() << "\n";
    // Found by position, not by key: the second member must hold the component's inputs, so the
    // order in which the node was built matters. The "op" branch reads its arguments the same way.
    for (const auto& [key, value] : node.members()[1].second.members()) printTree(value, key, depth + 1);
  } else if (!m.empty() && m[0].first == "op") {
    std::cout << prefix << "op " << m[0].second.text() << "\n";
    for (const host::Json& arg : m[1].second.elements()) printTree(arg, "", depth + 1);
  } else if (m.size() == 1 && m[0].first == "duplicate") {
    std::cout << prefix << "duplicate\n";
    printTree(m[0].second, "", depth + 1);
  } else {
    // An object of no known form is printed whole rather than dropped.
    std::cout << prefix << node.compact() << "\n";
  }
}
}  // namespace

void printImportOutput(MCErr status, host::Session& session, const host::Json& extra, bool json) {
  const host::Json masters = session.masterShadersJson();
  if (json) {
    host::Json doc = host::Json::object();
    doc.set("status", host::Json::string(statusText(status)));
    doc.set("masterShaders", masters);
    for (const auto& [key, value] : extra.members()) doc.set(key, value);
    std::cout << doc.pretty() << "\n";
    return;
  }
  for (const host::Json& master : masters.elements()) {
    // By position again: the name comes first in a master shader's object, its tree second.
    const host::Json& name = master.members()[0].second;
    std::cout << "master shader " << (name.kind() == host::Json::Kind::Null ? "(unnamed)" : name.compact()) << "\n";
    printTree(master.members()[1].second, "", 1);
  }
  for (const auto& [key, value] : extra.members()) std::cout << key << ": " << value.compact() << "\n";
  std::cout << "status " << statusText(status) << "\n";
}

}  // namespace pbrhost
