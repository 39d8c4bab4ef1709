#include "Diagnostics.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "Commands.h"
#include "files/HostFiles.h"
#include "core/HostJson.h"
#include "core/Utf8Paths.h"
#include "JsonText.h"

namespace pbrhost {

void warn(const std::string& text) { std::cerr << host::validUtf8("pbr-host: " + text) << "\n"; }

namespace {

bool readFile(const std::string& path, std::string& text, std::string& why) {
  std::ifstream in(host::fileSystemPath(path), std::ios::binary);
  if (!in) {
    why = std::strerror(errno);
    return false;
  }
  std::ostringstream buffer;
  buffer << in.rdbuf();
  if (in.bad()) {
    why = "read error";
    return false;
  }
  text = buffer.str();
  return true;
}

}  // namespace

std::string sceneTextProblem(const std::string& text) {
  // The module reads up to the first NUL byte, under the limits of JsonText.h.
  const char* first = text.data();
  const char* last = first + std::min(text.find('\0'), text.size());
  const JsonProblem problem = readJsonText(first, last, nullptr);
  if (problem.kind != JsonProblem::Kind::None)
    return "not JSON: " + problem.what() + " at " + lineAndColumn(text, problem.offset);
  const char* start = first;
  while (start < last && std::strchr(" \t\r\n", *start)) ++start;
  if (start == last || *start != '{') return "the top level is not a JSON object";
  return "";
}

std::string sceneFailureReason(const std::string& file, MCErr status) {
  const std::string normal = host::normalPath(file);
  if (host::isFolder(normal)) return file + ": is a folder, not a scene file";
  std::error_code ec;
  if (!std::filesystem::exists(host::fileSystemPath(normal), ec)) return file + ": no such file";
  std::string text;
  std::string why;
  if (!host::isFile(normal) || !readFile(normal, text, why))
    return file + ": cannot be read" + (why.empty() ? std::string() : " (" + why + ")");
  const std::string problem = sceneTextProblem(text);
  if (!problem.empty()) return file + ": " + problem;
  return file + ": the module reported a failure (status " + statusText(status) + ")";
}

std::string dropProblem(const std::string& file) {
  const std::string normal = host::normalPath(file);
  std::error_code ec;
  if (!std::filesystem::exists(host::fileSystemPath(normal), ec)) return file + ": no such file; the drop imports nothing";
  if (host::isFolder(normal)) return file + ": is a folder, not a scene file; the drop imports nothing";
  const std::string name = normal.substr(normal.find_last_of('/') + 1);
  const size_t dot = name.find_last_of('.');
  if (dot == std::string::npos || dot == 0 || host::lowerAscii(name.substr(dot + 1)) != "qmx")
    return file + ": not a \".qmx\" file; the drop imports nothing";
  return "";
}

}  // namespace pbrhost
