// Line breaking for UI texts: greedy, breaking after spaces and between CJK characters, keeping closing
// punctuation off the start of a line, and cutting a word that is wider than the line on its own.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/Text.h"

namespace engine {

struct BrokenLine {
    std::string text;  // without the spaces the break swallowed
    float width = 0.0f;
};

// maxWidth <= 0 or infinite: no wrapping (explicit "\n" still breaks).
std::vector<BrokenLine> BreakLines(std::string_view text, FontStyle style, int size, float maxWidth);

}  // namespace engine
