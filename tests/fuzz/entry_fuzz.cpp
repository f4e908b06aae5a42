// Drives random key sequences into the entry line and random lines into the number reader.
//
// Input bytes become keys: 0 takes the next byte as a scan code, 0xFE takes the next byte as
// a batch length (mod 17, as the type-ahead batch holds at most 16) and that many following
// bytes as one batch of typed characters; any other byte is a one-character key. The whole
// input is also read as a number line.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/entry/entry_line.h"
#include "core/entry/number_syntax.h"

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

void check_number(std::string_view line) {
    qav::NumberResult r = qav::parse_number(line);
    check(r.refusal == qav::Refusal::None || r.value == 0);
    // Blanks around a line never change how it reads.
    std::string padded = " " + std::string(line) + " ";
    qav::NumberResult p = qav::parse_number(padded);
    check(p.refusal == r.refusal && p.value == r.value);
}

void check_effect(const qav::EntryLine& line, const std::string& before,
                  const qav::EntryLine::Effect& e) {
    check(line.text().size() <= qav::EntryLine::max_length);
    check(line.cursor() <= line.text().size());
    check(e.old_length == before.size());
    if (line.text() == before) {
        check(e.first_changed == qav::EntryLine::npos);
    } else {
        std::size_t shorter = std::min(before.size(), line.text().size());
        check(e.first_changed <= shorter);
        check(std::string_view(before).substr(0, e.first_changed) ==
              line.text().substr(0, e.first_changed));
        check(e.first_changed == shorter ||
              before[e.first_changed] != line.text()[e.first_changed]);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    check_number(bytes);

    qav::EntryLine line;
    std::size_t i = 0;
    while (i < bytes.size()) {
        std::string before(line.text());
        qav::EntryLine::Effect e;
        auto b = static_cast<unsigned char>(bytes[i]);
        if (b == 0 && i + 1 < bytes.size()) {
            e = line.apply_key(qav::Key::extended(static_cast<std::uint8_t>(bytes[i + 1])));
            i += 2;
        } else if (b == 0xFE && i + 1 < bytes.size()) {
            std::size_t n = static_cast<unsigned char>(bytes[i + 1]) % 17;
            std::string_view batch = bytes.substr(i + 2, n);
            e = line.insert_text(batch);
            i += 2 + batch.size();
        } else {
            e = line.apply_key(qav::Key::character(b));
            i += 1;
        }
        check_effect(line, before, e);
        if (e.outcome == qav::EntryLine::Outcome::Enter) check_number(line.text());
    }
    return 0;
}
