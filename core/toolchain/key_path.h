#pragma once

// Marks the functions that every key typed at an entry line runs through, from the wait for
// input to the frame's write. Between two keys the processor runs other programs, so the
// program's code is out of the caches and out of the translation buffers when a key comes:
// the cost of an echo is mostly the number of code pages it touches. GCC and Clang place
// functions marked hot side by side, in a few pages, instead of spread over the whole program
// in the order of their files.
#if defined(__GNUC__)
#define QAV_KEY_PATH [[gnu::hot]]
#else
#define QAV_KEY_PATH
#endif
