// The terminal asked what its description leaves in doubt: the questions go out with the
// first frame, nothing waits for the answers, and the screen is recoloured when they come.
#include <chrono>

#include "runtime/console_input.h"
#include "runtime/terminal_output.h"

namespace qav {

namespace {

using clock = std::chrono::steady_clock;

// How long an ending waits for the answers still out. A terminal nearby answers within a
// millisecond or two, one across a network within a round trip.
constexpr std::chrono::milliseconds answer_wait{100};
// A terminal that has not answered this long after the questions answers nothing (a bare
// pseudo-terminal, a serial line): its endings are not held up at all.
constexpr std::chrono::milliseconds answers_given_up{1000};

}  // namespace

std::uint32_t TerminalOutput::follow_answers() {
    if (!answers_->was_sent()) {
        // Ahead of the first frame, which is drawn as the description says.
        host_.write_output(answers_->questions());
        answers_->sent(clock::now());
        return 0;
    }
    if (!answers_->fence_seen()) return 0;
    const ScreenAbilities described = host_.abilities().screen;
    const ScreenAbilities raised = answers_->raised(described);
    answers_ = nullptr;
    if (raised == described) return 0;
    ending_.forget();
    return writer_.change_abilities(raised);
}

void KeyboardInput::await_terminal_answers(bool keep_typed_ahead) {
    const TerminalAnswers* answers = host_.terminal_answers();
    if (answers == nullptr || !answers->outstanding()) return;
    const clock::time_point now = clock::now();
    if (now - answers->sent_at() > answers_given_up) return;
    // Keys typed ahead of a hand-over are the started program's: left where they are, and
    // any answer behind them with them.
    if (keep_typed_ahead && host_.input_waiting()) return;
    const clock::time_point deadline = now + answer_wait;
    // Read as keys are, a byte at a time, and only while what comes is a reply: a key typed
    // meanwhile ends the wait (it went with the ending), and what follows it stays in the
    // terminal.
    const std::size_t keys_before = decoder_.keys_waiting();
    while (answers->outstanding()) {
        if (pull_input()) {
            if (decoder_.keys_waiting() != keys_before) return;
            continue;
        }
        if (terminal_gone_) return;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now());
        if (left.count() <= 0) return;
        host_.wait_for_input(static_cast<int>(left.count()));
    }
}

}  // namespace qav
