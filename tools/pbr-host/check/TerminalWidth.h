// How wide the terminal on stderr is, for check's progress line.
#pragma once

#include <cstddef>

namespace pbrhost::check {

// The columns of the terminal stderr writes to; else $COLUMNS when it is a
// number; else 80.
size_t stderrColumns();

}  // namespace pbrhost::check
