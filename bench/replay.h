#pragma once

#include <string>

#include "bench/floor_model.h"

struct VTerm;
struct VTermScreen;

namespace qav::bench {

// A terminal emulator fed with bytes and read back as cells in the colours of a palette: shows
// whether a byte sequence really gives the screen it was meant to.
class Replay {
  public:
    explicit Replay(const TerminalTraits& traits);
    ~Replay();
    Replay(const Replay&) = delete;
    Replay& operator=(const Replay&) = delete;

    void feed(const std::string& bytes);
    // Empty when the terminal shows `want`: every cell, and the cursor where it is shown.
    std::string difference(const Frame& want) const;

    void set_cursor_visible(bool visible) { cursor_visible_ = visible; }
    void set_cursor_shape(int shape) { cursor_shape_ = shape; }

  private:
    int cga(const void* colour, bool bold) const;

    const TerminalTraits& traits_;
    VTerm* vt_;
    VTermScreen* screen_;
    bool cursor_visible_ = true;
    int cursor_shape_ = 1;
};

}  // namespace qav::bench
