/*
 * Converts between UTF-8 text and the system's path type, with one set of functions for Windows
 * and another for other systems. On Windows the paths and arguments all pass through wideText and
 * utf8FromWide; elsewhere the bytes go through unchanged.
 */
#include "core/Utf8Paths.h"

#include <algorithm>

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>
#endif

namespace host {

#ifdef _WIN32

std::wstring wideText(const std::string& utf8) {
  // The conversion call rejects a length of zero, so empty text is answered here.
  if (utf8.empty()) return {};
  // With no buffer the call only measures. The explicit length leaves out a terminating null, so
  // `wide` gets exactly n units.
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
  return wide;
}

std::string utf8FromWide(const std::wstring& wide) {
  if (wide.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), n, nullptr, nullptr);
  return utf8;
}

std::filesystem::path fileSystemPath(const std::string& utf8) { return std::filesystem::path(wideText(utf8)); }

std::string utf8Text(const std::filesystem::path& path) { return utf8FromWide(path.native()); }

std::vector<std::string> utf8Arguments(int, char**) {
  std::vector<std::string> args;
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!wide) return args;
  for (int i = 1; i < count; ++i) args.push_back(utf8FromWide(wide[i]));
  LocalFree(wide);
  return args;
}

#else

std::filesystem::path fileSystemPath(const std::string& utf8) { return std::filesystem::path(utf8); }

std::string utf8Text(const std::filesystem::path& path) { return path.native(); }

std::vector<std::string> utf8Arguments(int argc, char** argv) {
  // The test also covers an argc of 0, where argv + 1 would lie past the end of the range.
  return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>();
}

#endif

std::string slashedUtf8Text(const std::filesystem::path& path) {
  std::string text = utf8Text(path);
  std::replace(text.begin(), text.end(), '\\', '/');
  return text;
}

}  // namespace host
