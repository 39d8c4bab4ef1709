// The words for the codes of the import output: component classes, their
// parameter keys and the operators. pbr-host's readable tree and its help
// text both print them from here; the page may show them too.
#pragma once

#include <string>
#include <vector>

namespace host {

struct CodeWords {
  const char* code;
  const char* words;
};

struct ComponentWords {
  const char* code;
  const char* words;
  std::vector<CodeWords> parameters;  // by key, in block order
};

const std::vector<ComponentWords>& componentWords();
const std::vector<CodeWords>& operatorWords();

// The words for a code, or "" for a code this host does not know.
std::string wordsForComponent(const std::string& code);
std::string wordsForParameter(const std::string& component, const std::string& key);
std::string wordsForOperator(const std::string& op);

}  // namespace host
