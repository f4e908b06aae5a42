// Stands for QAVMAIN.EXE in the hand-over test: notes what it was given and how it found the
// console, then ends with exit code 7, which the program that started it must end with too.
#include <windows.h>

#include <cstdio>

int main() {
    DWORD mode = 0;
    const BOOL console = GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode);
    CONSOLE_CURSOR_INFO cursor{};
    GetConsoleCursorInfo(GetStdHandle(STD_OUTPUT_HANDLE), &cursor);
    if (FILE* note = std::fopen("handover.txt", "w")) {
        std::fprintf(note, "%ls\ninput mode %lx%s\ncursor %lu %s\n", GetCommandLineW(),
                     static_cast<unsigned long>(mode), console ? "" : " (no console)",
                     static_cast<unsigned long>(cursor.dwSize),
                     cursor.bVisible ? "shown" : "hidden");
        std::fclose(note);
    }
    return 7;
}
