#pragma once

#include <string_view>

namespace bildheber {

enum class LetterCase { Matters, Ignored };

// Whether `text` matches `pattern`, where "*" stands for any run of characters and every other
// character for itself (ASCII letters of either case, where the case is ignored). The walk goes
// back only to the last "*", never further, so it stays linear enough for any name.
bool matchesWildcard(std::string_view pattern, std::string_view text, LetterCase letterCase);

}  // namespace bildheber
