// The terminal asked what its description leaves in doubt: the questions go out with the
// first frame, nothing waits for the answers, and the screen is recoloured when they come.
#include <chrono>

#include "runtime/console_input.h"
#include "runtime/terminal_output.h"

namespace qav {

namespace {

// How long an ending waits for the answers still out. A terminal nearby answers within a
// millisecond or two; one that has not answered by then may never, and the ending is not
// held up for it.
constexpr std::chrono::milliseconds answer_wait{100};

}  // namespace

std::uint32_t TerminalOutput::follow_answers() {
    if (!answers_->was_sent()) {
        // Ahead of the first frame, which is drawn as the description says.
        host_.write_output(answers_->questions());
        answers_->sent();
        return 0;
    }
    if (!answers_->fence_seen()) return 0;
    const ScreenAbilities described = host_.abilities().screen;
    const ScreenAbilities raised = answers_->raised(described);
    answers_ = nullptr;
    if (raised == described) return 0;
    return writer_.change_abilities(raised);
}

void KeyboardInput::await_terminal_answers() {
    const TerminalAnswers* answers = host_.terminal_answers();
    if (answers == nullptr || !answers->outstanding()) return;
    // Input already waiting was typed ahead, for whoever reads the terminal next (a program
    // handed over to takes it): left where it is, whatever may come behind it.
    if (host_.input_waiting()) return;
    using clock = std::chrono::steady_clock;
    const clock::time_point deadline = clock::now() + answer_wait;
    // Read as keys are, a byte at a time, and only while what comes is a reply: a key typed
    // meanwhile ends the wait, and what follows it stays in the terminal.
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
