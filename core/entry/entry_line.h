#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "core/keys/key.h"

namespace qav {

// The edit model of the number-entry line: text, cursor and mode, changed one key at a time.
// It knows nothing of the screen; each change reports what the caller has to redraw.
class EntryLine {
  public:
    static constexpr std::size_t max_length = 255;
    static constexpr std::size_t npos = std::size_t(-1);

    enum class Outcome { Continue, Enter, Break };

    struct Effect {
        Outcome outcome = Outcome::Continue;
        bool beep = false;                 // BEL must be sounded
        bool toggle_labels = false;        // caller must call toggle_key_labels
        std::size_t first_changed = npos;  // first position whose character changed; npos if
                                           // the text did not change
        std::size_t old_length = 0;        // text length before the key (cells behind the
                                           // shorter line must be blanked)
    };

    // One key as poll_key returns it.
    Effect apply_key(Key key);

    // Typed characters collected while further keys were waiting, put in as one change.
    // Each goes in as apply_key would put it; the batch stops, with one beep, at the first
    // character that would pass max_length.
    Effect insert_text(std::string_view chars);

    // True for the keys that go into the line as characters (and may be batched).
    static bool is_typed_character(Key key);

    std::string_view text() const { return text_; }
    std::size_t cursor() const { return cursor_; }
    bool insert_mode() const { return insert_; }

  private:
    bool put_character(char c);
    bool put_blanks(std::size_t count);
    void ctrl_left();
    void ctrl_right();

    std::string text_;
    std::size_t cursor_ = 0;
    bool insert_ = false;
};

}  // namespace qav
