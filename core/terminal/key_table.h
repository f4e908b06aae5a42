#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "core/keys/key.h"
#include "core/terminal/key_sequence.h"
#include "core/terminal/terminal_abilities.h"

namespace qav {

// What a finished sequence of terminal input means on the PC keyboard: the key strings of the
// terminal's description first, then the keys that xterm, the VT220, rxvt and the linux
// console send, as data.
//
// Where the description and the built-in keys disagree, the description knows its terminal
// (st's bare CSI P is its Del, not F1 as elsewhere; the linux console's ESC Tab is Shift+Tab,
// not Alt+Tab). A described string is found only where the reader frames it as one sequence:
// a C0 control alone, ESC with one byte, CSI, SS3 and the linux console's ESC [ [ with a byte.
class KeyTable {
  public:
    KeyTable() = default;
    explicit KeyTable(std::vector<KeyString> described);

    // The key the sequence stands for; nothing for a sequence that is no key of the PC's.
    std::optional<Key> key(const KeySequence& sequence) const;

    // Whether the description names these bytes as a key.
    bool names(std::string_view bytes) const { return described(bytes) != nullptr; }

  private:
    const KeyString* described(std::string_view bytes) const;
    // The keys of escape sequences, out of line: a typed byte passes them by.
    [[gnu::noinline]] std::optional<Key> sequence_key(const KeySequence& sequence) const;

    std::vector<KeyString> described_;  // sorted by their bytes
};

}  // namespace qav
