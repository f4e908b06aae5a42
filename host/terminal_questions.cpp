#include "host/terminal_questions.h"

#include <string_view>

namespace qav {

namespace {

// A name and its variants: "screen", "screen-256color", "screen.xterm-256color".
bool of_family(std::string_view term, std::string_view family) {
    if (!term.starts_with(family)) return false;
    return term.size() == family.size() || term[family.size()] == '-' || term[family.size()] == '.';
}

// The DEC terminals and their kin by model number (vt52, vt100, vt220, vt420), real or not.
bool dec_model(std::string_view term) {
    return term.size() > 2 && term.starts_with("vt") && term[2] >= '0' && term[2] <= '9';
}

constexpr std::string_view never_asked[] = {"linux", "screen", "tmux", "dumb"};

}  // namespace

bool truecolor_claimed(const TerminalEnvironment& environment) {
    const std::string_view colorterm =
        environment.colorterm != nullptr ? environment.colorterm : "";
    return colorterm == "truecolor" || colorterm == "24bit";
}

TerminalDoubts doubts_worth_asking(const TerminalEnvironment& environment,
                                   const ScreenAbilities& described) {
    const std::string_view term = environment.term != nullptr ? environment.term : "";
    if (described.colours == ColourDepth::Monochrome || dec_model(term)) return {};
    for (std::string_view family : never_asked)
        if (of_family(term, family)) return {};
    return doubts_of(described);
}

}  // namespace qav
