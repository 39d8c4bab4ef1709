// Byte-string helpers of the scene-file reader. Texts are UTF-8 bytes as
// read from the file; only the ASCII letters A-Z know a letter case.
#pragma once

#include <string>
#include <string_view>

// `text` with `pattern` replaced by `replacement`. The search goes on behind
// each inserted replacement, so a replacement is never searched again. With
// `firstOnly` only the first occurrence is replaced; with `ignoreCase` the
// pattern matches in any ASCII letter case (the replacement is inserted as
// given). An empty pattern leaves the text unchanged.
std::string replaceText(std::string_view text, std::string_view pattern, std::string_view replacement,
                        bool firstOnly, bool ignoreCase);

// replaceText(text, pattern, replacement, false, false) in place: a text
// without the pattern is left as it is, without a copy.
void replaceAll(std::string& text, std::string_view pattern, std::string_view replacement);

// The text from `offset` bytes after the start of the first occurrence of
// `pattern` to the end; empty when the pattern does not occur or that
// position lies at or past the end.
std::string textAfter(std::string_view text, std::string_view pattern, size_t offset);
