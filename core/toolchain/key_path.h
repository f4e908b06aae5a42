#pragma once

// Marks the functions that every key typed at an entry line runs through, from the wait for
// input to the frame's write. Between two keys the processor runs other programs, so the
// program's code is out of the caches and out of the translation buffers when a key comes:
// the cost of an echo is mostly the number of code pages it touches. GCC and Clang place
// functions marked hot side by side, in a few pages, instead of spread over the whole program
// in the order of their files.
//
// Measured on QAVWORDS, release build with GCC 12, under callgrind: forty keys at the menu (a
// digit, then Backspace) run code on 7 pages (175 lines of 64 bytes) of the program's own with
// the mark, on 24 (192 lines) without, for the same instructions; twenty recolours of the
// Screen Colors menu with their digits, 33 pages against 36. On processor time (bench/, the
// echo of a digit and Backspace on the blue menu, 200 keys, medians), 39.0, 44.8 and 40.6 us
// against 42.6, 50.1 and 43.8 us without, in three runs on a loaded machine.
#if defined(__GNUC__)
#define QAV_KEY_PATH [[gnu::hot]]
#else
#define QAV_KEY_PATH
#endif
