#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "core/terminal/key_sequence.h"
#include "core/terminal/terminal_abilities.h"

namespace qav {

// What a terminal can be asked about itself where its description may understate it: ssh
// passes on TERM but none of the variables that would tell xterm from the terminals that
// borrow its name, and some terminals go by a name whose description lags behind them.
struct TerminalDoubts {
    bool palette = false;       // whether it has the 256-colour palette
    bool direct = false;        // whether it keeps 24-bit colour
    bool cursor_shape = false;  // whether it takes DECSCUSR

    bool any() const { return palette || direct || cursor_shape; }
    bool operator==(const TerminalDoubts&) const = default;
};

// What the described abilities leave in doubt. A terminal without colour is not asked about
// colours: hardware terminals are, and some show what they do not understand.
TerminalDoubts doubts_of(const ScreenAbilities& described);

// The questions, each asked in a way that a terminal which does not know it passes over
// without showing anything, ended by primary device attributes (DA1), which every terminal
// answers: once its answer is in, every answer to come has come. The 24-bit question sets a
// colour only to ask whether it was kept, and leaves the attributes reset.
std::string terminal_questions(const TerminalDoubts& doubts);

// The answers to the questions, taken from the key reader's replies as they come. Nothing is
// waited for: the abilities are raised once the fence is in.
class TerminalAnswers {
  public:
    // `direct_claimed`: the terminal's user says it shows 24-bit colour (COLORTERM), which
    // counts, as with a description, once it is known to have the 256-colour palette.
    explicit TerminalAnswers(TerminalDoubts asked, bool direct_claimed = false)
        : asked_(asked), direct_claimed_(direct_claimed) {}

    const TerminalDoubts& asked() const { return asked_; }
    std::string questions() const { return terminal_questions(asked_); }

    // The questions went out at `when`; until the fence comes back an answer may still be on
    // its way.
    void sent(std::chrono::steady_clock::time_point when = {}) {
        sent_ = true;
        sent_at_ = when;
    }
    bool was_sent() const { return sent_; }
    std::chrono::steady_clock::time_point sent_at() const { return sent_at_; }
    bool fence_seen() const { return fence_seen_; }
    // Questions out and not all answered: a reply may still arrive on the terminal's input.
    bool outstanding() const { return sent_ && !fence_seen_; }

    // One reply of the terminal's (KeySequence::Kind::Reply); any other is passed over.
    void take(const KeySequence& reply);

    // What the answers showed, of what was asked.
    const TerminalDoubts& confirmed() const { return confirmed_; }
    // The described abilities, raised by what was confirmed.
    ScreenAbilities raised(const ScreenAbilities& described) const;

  private:
    void take_setting(std::string_view setting);
    void take_capability(std::string_view hex);

    TerminalDoubts asked_;
    bool direct_claimed_;
    bool direct_denied_ = false;  // the attributes came back without the 24-bit colour
    TerminalDoubts confirmed_;
    bool sent_ = false;
    std::chrono::steady_clock::time_point sent_at_{};
    bool fence_seen_ = false;
    // The shape the terminal reported before any of ours (DECSCUSR's parameter), which gives
    // the user's back at the ending; empty where none was reported.
    std::string reported_shape_;
};

}  // namespace qav
