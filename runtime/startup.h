#pragma once

namespace qav {

// Sets the console up on the real terminal and runs a section program's start; the program
// ends from inside it (or with end_program when it returns).
int run_section(int argc, char** argv, void (*start)());

}  // namespace qav
