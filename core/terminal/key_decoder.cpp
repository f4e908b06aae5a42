#include "core/terminal/key_decoder.h"

#include <utility>

#include "core/keys/scan_codes.h"
#include "core/toolchain/key_path.h"

namespace qav {

// A description may name CSI M alone as a key (st's Ctrl+Del); elsewhere it starts a mouse
// report, whose bytes must not be read as typing.
KeyDecoder::KeyDecoder(std::vector<KeyString> described)
    : table_(std::move(described)), reader_(table_.names("\x1b[M")) {}

QAV_KEY_PATH void KeyDecoder::feed(std::string_view bytes) {
    for (char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        // A byte that cannot continue the held sequence ends it and is read again on its own,
        // so a broken sequence never swallows the keys typed after it.
        for (;;) {
            const KeySequenceReader::Step step = reader_.read(byte);
            take(step.finished);
            if (step.taken) break;
        }
    }
}

void KeyDecoder::flush_partial() {
    take(reader_.settle());
}

void KeyDecoder::take(const std::optional<KeySequence>& sequence) {
    if (!sequence) return;
    if (const std::optional<Key> key = table_.key(*sequence)) keys_.push_back(*key);
}

QAV_KEY_PATH std::optional<Key> KeyDecoder::next_key() {
    if (keys_.empty()) return std::nullopt;
    const Key key = keys_.front();
    keys_.pop_front();
    return key;
}

QAV_KEY_PATH bool poll_key_accepts(Key key) {
    if (key.is_character()) return key.code() != 0 && key.code() != dropped_key_code;
    if (!key.is_extended()) return false;
    const std::uint8_t s = key.scan();
    auto in = [s](std::uint8_t low, std::uint8_t high) { return s >= low && s <= high; };
    using namespace scan;
    return s == ctrl_2 || in(shift_tab, alt_p) || in(alt_a, alt_l) || in(alt_z, alt_m) ||
           in(f1, f10) || in(home, page_up) || s == left || s == right || in(end, alt_f12);
}

}  // namespace qav
