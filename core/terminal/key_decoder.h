#pragma once

#include <deque>
#include <optional>
#include <string_view>
#include <vector>

#include "core/keys/key.h"
#include "core/terminal/key_sequence.h"
#include "core/terminal/key_table.h"
#include "core/terminal/terminal_abilities.h"

namespace qav {

// Turns the bytes a terminal sends for key presses into the keys of a PC keyboard.
//
// A key is one character (code 1 to 255), or two: code 0 and the PC keyboard's scan code,
// for keys that have no character (function, cursor and editing keys, Alt combinations).
// Every byte below 128 is a key of its own (Ctrl+C is 3, Enter 13), except that 127 is
// Backspace (8), 0 is Ctrl+2 (scan code 3) and 27 may start a terminal sequence. A sequence
// that the PC keyboard has no key for is consumed whole and dropped, never seen as typing.
// Bytes may arrive in any pieces: a sequence cut between two feed() calls decodes as if it
// had come whole.
//
// ESC followed by a key is Alt with that key. Only time tells a lone Esc from the start of
// a sequence: when no more bytes come within the terminal's escape delay, the caller calls
// flush_partial().
//
// Two parts do the work, kept apart: a KeySequenceReader frames the bytes into sequences by
// their syntax alone, and a KeyTable, the terminal description's key strings before the
// built-in ones, tells which key each finished sequence is.
class KeyDecoder {
  public:
    KeyDecoder() = default;
    explicit KeyDecoder(std::vector<KeyString> described);

    // Decodes the bytes and queues every key they complete.
    void feed(std::string_view bytes);

    // Whether an incomplete sequence is held, waiting for more bytes.
    bool has_partial() const { return reader_.holds(); }

    // Settles the held bytes as if no more will follow: a lone ESC is the Esc key, ESC ESC
    // is Alt+Esc, ESC with one of [ O P ] _ is Alt with that key, anything else is dropped.
    void flush_partial();

    // Takes the oldest decoded key.
    std::optional<Key> next_key();

  private:
    void take(const std::optional<KeySequence>& sequence);

    KeyTable table_;
    KeySequenceReader reader_;
    std::deque<Key> keys_;
};

// Whether poll_key hands the key to its caller: characters 1 to 255 except 253, and the
// scan codes 3, 15 to 25, 30 to 38, 44 to 50, 59 to 68, 71 to 73, 75, 77 and 79 to 140.
bool poll_key_accepts(Key key);

}  // namespace qav
