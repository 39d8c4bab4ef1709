// Paths are UTF-8 text everywhere in the host: in its file layer, the
// module loader, the preview, the diagnostics and pbr-host's arguments.
// This is where that text meets the operating system. On Windows it goes
// through one conversion to wide characters and the wide-character calls
// (never the ANSI code page); elsewhere the bytes are the path.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace host {

// The file-system path of UTF-8 text. Bytes that are not UTF-8 become
// U+FFFD on Windows (no such file exists there); elsewhere they stay.
std::filesystem::path fileSystemPath(const std::string& utf8);
// A file-system path as UTF-8 text, separators as the system writes them.
std::string utf8Text(const std::filesystem::path& path);
// The same, with "/" between its parts on every system.
std::string slashedUtf8Text(const std::filesystem::path& path);
// std::fopen of a path given as UTF-8 text, of any length (core/DiskPaths).
std::FILE* openFile(const std::string& utf8, const char* mode);
// The program's arguments after its name, as UTF-8 text (on Windows read
// from the wide command line: `argv` holds them in the ANSI code page).
std::vector<std::string> utf8Arguments(int argc, char** argv);

#ifdef _WIN32
// The one conversion: UTF-8 to wide text and back (U+FFFD for what is not
// valid in either).
std::wstring wideText(const std::string& utf8);
std::string utf8FromWide(const std::wstring& wide);
#endif

}  // namespace host
