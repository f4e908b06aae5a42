#include "core/terminal/terminal_query.h"

#include <algorithm>
#include <cctype>

namespace qav {

namespace {

// CGA brown, the colour that shows a terminal's colours most plainly wrong, in the form with
// colons that a terminal which does not know it passes over whole.
constexpr std::string_view direct_brown = "38:2::170:85:0";
// The forms a terminal may report it back in: its own spelling of what it kept.
constexpr std::string_view kept_forms[] = {"38:2::170:85:0", "38:2:170:85:0", "38;2;170;85;0"};

// "RGB", the name of the 24-bit capability, in the hexadecimal XTGETTCAP asks and answers in.
constexpr std::string_view rgb_capability = "524742";

bool all_digits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// `form` in `settings` as a whole setting: between semicolons, or at either end.
bool has_setting(std::string_view settings, std::string_view form) {
    for (std::size_t at = settings.find(form); at != std::string_view::npos;
         at = settings.find(form, at + 1)) {
        const std::size_t end = at + form.size();
        if ((at == 0 || settings[at - 1] == ';') &&
            (end == settings.size() || settings[end] == ';'))
            return true;
    }
    return false;
}

bool same_hex(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) ==
                      std::toupper(static_cast<unsigned char>(y));
           });
}

}  // namespace

TerminalDoubts doubts_of(const ScreenAbilities& described) {
    TerminalDoubts d;
    if (described.colours != ColourDepth::Monochrome) {
        d.palette = described.colours < ColourDepth::Palette256;
        d.direct = described.colours < ColourDepth::Direct;
    }
    d.cursor_shape = !described.cursor_shape;
    return d;
}

std::string terminal_questions(const TerminalDoubts& doubts) {
    std::string out;
    if (!doubts.any()) return out;
    // OSC 4 asks for a palette entry, never sets one: the terminal's own colours stay.
    if (doubts.palette) out += "\x1b]4;255;?\x07";
    if (doubts.direct) {
        // The colour set, then DECRQSS asks for the attributes kept; SGR 0 undoes it before
        // anything is drawn. XTGETTCAP asks the terminal's own description for RGB.
        out += "\x1b[";
        out += direct_brown;
        out += "m\x1bP$qm\x1b\\\x1b[0m";
        out += "\x1bP+q";
        out += rgb_capability;
        out += "\x1b\\";
    }
    if (doubts.cursor_shape) out += "\x1bP$q q\x1b\\";  // DECRQSS for DECSCUSR
    out += "\x1b[c";                                    // DA1, the fence
    return out;
}

void TerminalAnswers::take(const KeySequence& reply) {
    if (reply.kind != KeySequence::Kind::Reply || reply.bytes.size() < 2) return;
    const std::string_view p = reply.parameters;
    switch (reply.bytes[1]) {
        case '[':
            // DA1's answer is CSI ? ... c; DA2's (CSI > ... c) and the rest are no fence.
            if (reply.final_byte == 'c' && p.starts_with('?')) fence_seen_ = true;
            return;
        case ']':
            // OSC 4 ; 255 ; rgb:... : the palette has that entry.
            if (p.starts_with("4;255;") && p.substr(6).starts_with("rgb:"))
                confirmed_.palette = confirmed_.palette || asked_.palette;
            return;
        case 'P':
            // DECRQSS answers with $ r, XTGETTCAP with + r, each after a digit that says
            // whether the request was valid (the terminals disagree on which digit means it).
            if (p.size() >= 3 && (p[0] == '0' || p[0] == '1') && p[2] == 'r') {
                if (p[1] == '$') take_setting(p.substr(3));
                if (p[1] == '+' && p[0] == '1') take_capability(p.substr(3));
            }
            return;
        default:
            return;
    }
}

void TerminalAnswers::take_setting(std::string_view setting) {
    if (setting.ends_with('m')) {
        // The attributes as the terminal keeps them: the 24-bit colour, or what it made of it.
        setting.remove_suffix(1);
        bool kept = false;
        for (std::string_view form : kept_forms) kept = kept || has_setting(setting, form);
        if (kept) confirmed_.direct = confirmed_.direct || asked_.direct;
        // The terminal's own word outweighs its user's: what it did not keep, it does not show.
        if (!kept && asked_.direct) direct_denied_ = true;
    } else if (setting.ends_with(" q")) {
        // The cursor style in force: a terminal that keeps one takes DECSCUSR.
        setting.remove_suffix(2);
        if (all_digits(setting) && setting.size() <= 2 && asked_.cursor_shape) {
            confirmed_.cursor_shape = true;
            reported_shape_ = std::string(setting);
        }
    }
}

void TerminalAnswers::take_capability(std::string_view hex) {
    const std::string_view name = hex.substr(0, hex.find('='));
    if (same_hex(name, rgb_capability)) confirmed_.direct = confirmed_.direct || asked_.direct;
}

ScreenAbilities TerminalAnswers::raised(const ScreenAbilities& described) const {
    ScreenAbilities a = described;
    if (confirmed_.direct || (confirmed_.palette && direct_claimed_ && !direct_denied_)) {
        a.colours = ColourDepth::Direct;
    } else if (confirmed_.palette) {
        a.colours = std::max(a.colours, ColourDepth::Palette256);
    }
    if (confirmed_.cursor_shape && !a.cursor_shape) {
        a.cursor_shape = true;
        // The shape the terminal had before ours is what its user is given back.
        if (!reported_shape_.empty()) a.cursor_shape_reset = "\x1b[" + reported_shape_ + " q";
    }
    return a;
}

}  // namespace qav
