/*
 * Asks the system for the terminal's width first, then the environment, then settles for a fixed
 * width.
 */
#include "check/TerminalWidth.h"

#include <cstdlib>
#include <string>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/ioctl.h>
#include <unistd.h>
#endif

namespace pbrhost::check {

size_t stderrColumns() {
#if defined(_WIN32)
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (GetConsoleScreenBufferInfo(GetStdHandle(STD_ERROR_HANDLE), &info) && info.srWindow.Right > info.srWindow.Left)
    return static_cast<size_t>(info.srWindow.Right - info.srWindow.Left + 1);
#else
  winsize size{};
  if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
#endif
  if (const char* columns = std::getenv("COLUMNS")) {
    const std::string text = columns;
    // At most five digits, so stoul can neither throw nor overflow; "0" and "80x" fall through to
    // the default.
    if (!text.empty() && text.size() < 6 && text.find_first_not_of("0123456789") == std::string::npos &&
        std::stoul(text) > 0)
      return std::stoul(text);
  }
  return 80;
}

}  // namespace pbrhost::check
