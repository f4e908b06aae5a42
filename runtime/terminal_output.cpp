#include "runtime/terminal_output.h"

#include <algorithm>
#include <optional>

#include "core/toolchain/key_path.h"

namespace qav {

TerminalOutput::TerminalOutput(Host& host, TextScreen& screen)
    : ScreenOutput(host, screen), writer_(host.abilities().screen, scratch_) {
    // Until the first frame, a signal's ending is what gives this terminal back.
    host_.prepare_signal_ending(writer_.reset());
}

QAV_KEY_PATH void TerminalOutput::present() {
    const int bells = take_bells();
    const std::uint32_t rows = update_frame(frame_);
    frame_.scrolled = screen_.take_scrolls();
    const std::string bytes = writer_.render(frame_, host_.terminal_size(), bells, rows);
    if (bytes.empty()) return;  // the terminal shows what it showed, and ends as it would have
    // Ready before the frame goes out, so that a signal arriving at any moment finds it.
    prepare_signal_ending(frame_);
    host_.write_output(bytes);
}

QAV_KEY_PATH void TerminalOutput::prepare_signal_ending(const Frame& shown) {
    // What release() would write from here: the label row blanked, the cursor where it stands.
    std::optional<Cell> blank;
    if (screen_.key_labels_on()) blank = Cell{' ', screen_.attribute()};
    const SignalEnding::Parts parts = ending_.of_last_frame(writer_, blank);
    // An echo moves only the cursor: its place is all that is set then.
    if (parts.changed) host_.prepare_signal_ending(parts.before_move, parts.after_move);
    host_.move_signal_ending_cursor(parts.moves ? shown.cursor_row : 0,
                                    std::min(shown.cursor_column, screen_columns));
}

void TerminalOutput::repaint() {
    writer_.invalidate();
}

QAV_KEY_PATH bool TerminalOutput::screen_hidden() const {
    return writer_.notice_shown() || !FrameWriter::fits(host_.terminal_size());
}

void TerminalOutput::release() {
    hide_cursor();
    present();  // brings frame_ up to date too
    host_.write_output(writer_.release(frame_));
}

}  // namespace qav
