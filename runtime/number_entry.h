#pragma once

#include <string_view>

namespace qav {

// Prints the prompt, lets the user type and edit a line behind it and returns it as a 16-bit
// signed number. An entry that is no such number is refused on the screen and asked for
// again, so only valid numbers come back. Ctrl+C ends the program.
int read_integer(std::string_view prompt);

}  // namespace qav
