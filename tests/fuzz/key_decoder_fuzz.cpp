// Random terminal input, cut at random points: the decoder must not crash, every key must
// have the shape poll_key expects, and where the input is cut must not change the keys.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/terminal/key_decoder.h"

namespace {

// The first eight bytes choose the cuts, the rest is what the terminal sent.
struct Input {
    std::uint64_t seed = 0;
    std::string_view bytes;
};

Input split_input(const std::uint8_t* data, std::size_t size) {
    Input in;
    const std::size_t n = size < sizeof in.seed ? size : sizeof in.seed;
    std::memcpy(&in.seed, data, n);
    in.bytes = std::string_view(reinterpret_cast<const char*>(data) + n, size - n);
    return in;
}

std::uint64_t next_random(std::uint64_t& state) {
    state += 0x9E3779B97F4A7C15u;
    std::uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
}

// A decoded key is a character with a code or an extended key with a scan code.
// Key strings as terminal descriptions give them, among them some that the built-in table
// reads otherwise (st's bare CSI P and CSI M, the linux console's ESC Tab), so that both ways
// through the decoder are fuzzed.
const std::vector<qav::KeyString> described_keys = {
    {"\x1b[P", qav::NamedKey::Delete, 0},
    {"\x1b[M", qav::NamedKey::Delete, qav::ctrl_modifier},
    {"\x1b[4h", qav::NamedKey::Insert, 0},
    {"\x1b[J", qav::NamedKey::End, qav::ctrl_modifier},
    {"\x1b\t", qav::NamedKey::BackTab, 0},
    {"\x1b[[A", qav::NamedKey::F1, 0},
    {"\x1bOM", qav::NamedKey::KeypadEnter, 0},
    {"\x1b[1;5F", qav::NamedKey::End, qav::ctrl_modifier},
};

qav::KeyDecoder make_decoder(bool described) {
    return described ? qav::KeyDecoder(described_keys) : qav::KeyDecoder();
}

void check_shape(qav::Key key) {
    const bool character = key.is_character() && key.code() != 0;
    const bool extended = key.is_extended() && key.scan() != 0;
    if (!character && !extended) std::abort();
}

void drain(qav::KeyDecoder& d, std::vector<qav::Key>& keys) {
    while (auto key = d.next_key()) {
        check_shape(*key);
        keys.push_back(*key);
    }
}

// Feeds the bytes in random pieces; with flushes, also settles the held bytes between
// some of the pieces, as a pause in the input would.
std::vector<qav::Key> decode(std::string_view bytes, std::uint64_t seed, bool flushes,
                             bool described) {
    qav::KeyDecoder d = make_decoder(described);
    std::vector<qav::Key> keys;
    std::uint64_t state = seed;
    while (!bytes.empty()) {
        const std::uint64_t r = next_random(state);
        // Mostly short pieces, so that sequences are cut often, sometimes long ones.
        const std::size_t limit = (r & 3) == 0 ? bytes.size() : 8;
        const std::size_t len = 1 + static_cast<std::size_t>((r >> 8) % limit);
        const std::size_t take = len < bytes.size() ? len : bytes.size();
        d.feed(bytes.substr(0, take));
        bytes.remove_prefix(take);
        drain(d, keys);
        if (flushes && ((r >> 40) & 7) == 0) {
            d.flush_partial();
            if (d.has_partial()) std::abort();
            drain(d, keys);
        }
    }
    d.flush_partial();
    if (d.has_partial()) std::abort();
    drain(d, keys);
    return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Input in = split_input(data, size);
    const bool described = (in.seed >> 63) != 0;

    qav::KeyDecoder whole_decoder = make_decoder(described);
    std::vector<qav::Key> whole;
    whole_decoder.feed(in.bytes);
    drain(whole_decoder, whole);
    whole_decoder.flush_partial();
    if (whole_decoder.has_partial()) std::abort();
    drain(whole_decoder, whole);

    if (decode(in.bytes, in.seed, false, described) != whole) std::abort();
    decode(in.bytes, in.seed, true, described);
    return 0;
}
