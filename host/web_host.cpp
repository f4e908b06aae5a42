#include "host/web_host.h"

#include <emscripten.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/keys/key_record.h"
#include "core/screen/cp437.h"

// The page's half of the host, in web_host.js.
extern "C" {
void qav_web_draw(const std::uint16_t* text, const std::uint8_t* attributes, int changed_rows,
                  int cursor_row, int cursor_column, int cursor_shape, int bells);
int qav_web_read_key();
void qav_web_wait(int timeout_ms);
void qav_web_local_time(int* fields);
void qav_web_exit(int code);
int qav_web_program(char* into, int max);
void qav_web_pointer_targets(const int* entries, int count, int any_key);
}

namespace qav {

namespace {

// Stands for C:\, which holds nothing here (has_files).
constexpr char disk_folder[] = "/disk";

}  // namespace

std::string_view web_program_name() {
    static char name[16];
    static const int size = qav_web_program(name, sizeof name);
    return std::string_view(name, static_cast<std::size_t>(size));
}

void WebHost::draw_cells(const CellUpdate& update) {
    // The page takes the glyphs as text: the code page's table stays here, in one place.
    static std::uint16_t text[screen_rows * screen_columns];
    static std::uint8_t attributes[screen_rows * screen_columns];
    int changed = 0;
    for (int row = 0; row < screen_rows; ++row) {
        if (!update.changed[static_cast<std::size_t>(row)]) continue;
        changed |= 1 << row;
        for (int i = row * screen_columns; i < (row + 1) * screen_columns; ++i) {
            const Cell& cell = (*update.cells)[static_cast<std::size_t>(i)];
            text[i] = static_cast<std::uint16_t>(cp437_to_unicode(cell.character));
            attributes[i] = cell.attribute;
        }
    }
    qav_web_draw(text, attributes, changed, update.cursor_row, update.cursor_column,
                 static_cast<int>(update.cursor), update.bells);
}

// The page hands over a typed key as one number: a character as its code point (the PC's own
// codes below 32: Enter, Esc, Ctrl with a letter), an extended key as minus its scan code,
// Ctrl+Break as web_break_key, and 0 when no key waits.
Key WebHost::take_key() {
    for (;;) {
        const int typed = qav_web_read_key();
        if (typed == 0) return {};
        if (typed == web_break_key) return ctrl_break_key;
        if (typed < 0) return Key::extended(static_cast<std::uint8_t>(-typed));
        if (typed < 32) return Key::character(static_cast<std::uint8_t>(typed));
        // A character the code page has no glyph for cannot be typed on the PC: passed over.
        if (const auto code = unicode_to_cp437(static_cast<char32_t>(typed))) {
            return Key::character(*code);
        }
    }
}

void WebHost::set_pointer_targets(const PointerTargets& targets) {
    // Four numbers an entry (row, first and last column, the entry's number), read by the page
    // before this call returns; the page judges each click against the latest of these.
    static std::vector<int> fields;
    fields.clear();
    for (const PointerTarget& t : targets.entries) {
        fields.insert(fields.end(), {t.row, t.first_column, t.last_column, t.number});
    }
    qav_web_pointer_targets(fields.data(), static_cast<int>(targets.entries.size()),
                            targets.any_key ? 1 : 0);
}

ReadStatus WebHost::read_input(std::string& into, std::size_t max) {
    // Keys come as keys (take_key), never as terminal bytes.
    (void)into;
    (void)max;
    return ReadStatus::Nothing;
}

bool WebHost::wait_for_input(int timeout_ms) {
    // The page keeps what it shows: it never needs a repaint.
    qav_web_wait(timeout_ms);
    return false;
}

void WebHost::pause_ms(int milliseconds) {
    // Keys that come meanwhile wait in the page.
    emscripten_sleep(static_cast<unsigned>(milliseconds));
}

LocalTime WebHost::local_time() const {
    int f[7] = {};
    qav_web_local_time(f);
    return LocalTime{f[0], f[1], f[2], f[3], f[4], f[5], f[6]};
}

void WebHost::exit_process(int code) {
    // The page shows the exit code; the program stays stopped here for good.
    qav_web_exit(code);
    std::abort();
}

int WebHost::exec(const std::string& path) {
    (void)path;
    return ENOSYS;  // nothing is ever found to start here
}

std::string WebHost::working_directory() const {
    return disk_folder;
}

}  // namespace qav
