/*
 * Looks up display words for component, parameter and operator codes in two fixed tables. The
 * lookups scan a table in order and answer with an empty string when nothing matches. A parameter
 * is found through its component, because the same key has different words under different
 * components.
 */
#include "scene/NodeNames.h"

namespace host {

// Built on the first call and kept until the program ends, so pointers into it stay valid.
const std::vector<ComponentWords>& componentWords() {
  static const std::vector<ComponentWords> table = {
      {"stuv", "shader wrapper", {{"shch", "inner shader"}}},
      {"Crvl",
       "lighting model",
       {{"Sh00", "surface"},
        {"Sh01", "metalness"},
        {"Sh02", "ambient occlusion"},
        {"Sh03", "anisotropy"},
        {"Sh04", "top-coat weight"},
        {"Sh05", "top-coat glossiness"},
        {"Sh06", "subsurface amount"},
        {"Sh07", "subsurface colour"},
        {"Sh08", "second-lobe glossiness"},
        {"Sh09", "first-lobe weight"}}},
      {"PBRm", "metal reflection", {{"Sh00", "base colour"}, {"Sh01", "glossiness"}, {"Sh02", "metalness"}}},
      {"PBRn", "metal normal", {{"Sh00", "normal"}, {"Sh01", "glossiness"}, {"Sh02", "metalness"}}},
      {"nmap", "normal map", {{"TMap", "normal-map image"}}},
      {"tran", "refraction", {{"Sh00", "weight"}, {"Sh01", "colour"}, {"useA", "use alpha"}}},
      {"IORS", "index of refraction", {{"IORV", "index"}}},
  };
  return table;
}

const std::vector<CodeWords>& operatorWords() {
  static const std::vector<CodeWords> table = {
      {"smul", "multiply"},
      {"smin", "subtract: first minus second"},
  };
  return table;
}

namespace {
// Null for an unknown code; callers test for it before they read the entry.
const ComponentWords* findComponent(const std::string& code) {
  for (const ComponentWords& c : componentWords())
    if (code == c.code) return &c;
  return nullptr;
}
}  // namespace

std::string wordsForComponent(const std::string& code) {
  const ComponentWords* c = findComponent(code);
  return c ? c->words : "";
}

// Both codes must match: "Sh01" gives "metalness" under "Crvl" but "colour" under "tran".
std::string wordsForParameter(const std::string& component, const std::string& key) {
  if (const ComponentWords* c = findComponent(component))
    for (const CodeWords& p : c->parameters)
      if (key == p.code) return p.words;
  return "";
}

std::string wordsForOperator(const std::string& op) {
  for (const CodeWords& o : operatorWords())
    if (op == o.code) return o.words;
  return "";
}

}  // namespace host
