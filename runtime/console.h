#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/keys/key.h"
#include "core/toolchain/std_compat.h"

namespace qav {

// The screen operations the section programs are written against.
void print_line(std::string_view text);
void print_inline(std::string_view text);
void clear_screen();
// Out-of-range colour numbers end the program with "Illegal function call".
void set_colour(std::int16_t foreground, std::int16_t background,
                source_location where = source_location::current());
void toggle_key_labels();

// The next waiting key, or no key. Never waits.
Key poll_key();
// Shows the screen and sleeps until a key may be waiting; key-wait loops call it between
// polls so that waiting costs nothing.
void idle_until_input();
// poll_key until a key comes.
Key wait_key();

std::string clock_time();
std::string clock_date();

}  // namespace qav
