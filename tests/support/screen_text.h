#pragma once

#include <string>

#include "core/screen/text_screen.h"

namespace qav::testing {

// Row `row` of the model as text, trailing blanks kept (80 characters).
std::string row_text(const TextScreen& screen, int row);
// The same with trailing blanks removed.
std::string row_trimmed(const TextScreen& screen, int row);

}  // namespace qav::testing
