#pragma once

#include <windows.h>

#include <mutex>
#include <stdexcept>

namespace qav {

// The console could not be set up for the program.
struct ConsoleFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// What the program changes in a Windows console, recorded when it starts and given back at
// every ending, from whichever thread the ending runs on: the input mode (raw while the
// program runs: no line input, no echo, Ctrl+C as a key, size changes reported, QuickEdit
// off), the output mode, the colour table (the PC's own colours while the program runs) with
// the text attribute, and the cursor's shape and visibility.
class ConsoleModes {
  public:
    // input or output is null where that stream is not the console. Throws ConsoleFailure
    // when the input's mode cannot be set.
    ConsoleModes(HANDLE input, HANDLE output);
    ~ConsoleModes() { give_back(); }
    ConsoleModes(const ConsoleModes&) = delete;
    ConsoleModes& operator=(const ConsoleModes&) = delete;

    // Everything back as it was found; the cursor at `cursor` (buffer coordinates) when it is
    // given. Only the first call acts.
    void give_back(const COORD* cursor = nullptr);
    bool given_back() const;

  private:
    void set_colour_table(const COLORREF* table, WORD attributes);

    mutable std::mutex lock_;
    HANDLE input_;
    HANDLE output_;
    DWORD input_mode_ = 0;
    DWORD output_mode_ = 0;
    bool output_mode_saved_ = false;
    CONSOLE_CURSOR_INFO cursor_{};
    bool cursor_saved_ = false;
    COLORREF colours_[16] = {};
    WORD attributes_ = 7;
    bool colours_saved_ = false;
    bool given_back_ = false;
};

}  // namespace qav
