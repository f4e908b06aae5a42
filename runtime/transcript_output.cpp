#include "runtime/transcript_output.h"

#include "core/screen/text_screen.h"

namespace qav {

void TranscriptOutput::append(std::string_view text) {
    // The fit rule counts the columns written on the current output line, and nothing breaks
    // at column 80.
    if (starts_next_line(column_, text.size())) end_line();
    for (char c : text) {
        waiting_ += c;
        column_ = c == '\r' || c == '\n' ? 1 : column_ + 1;
    }
}

void TranscriptOutput::print_line(std::string_view text) {
    append(text);
    end_line();
}

void TranscriptOutput::print_inline(std::string_view text) {
    append(text);
    flush_when_long();
}

void TranscriptOutput::echo(std::string_view text) {
    waiting_ += text;
    column_ += static_cast<int>(text.size());
    flush_when_long();
}

void TranscriptOutput::end_line() {
    waiting_ += "\r\n";
    column_ = 1;
    flush_when_long();
}

void TranscriptOutput::beep() {
    waiting_ += '\a';
}

void TranscriptOutput::flush_when_long() {
    // A transcript is not a frame: when answers keep coming without a wait, it must not pile up.
    constexpr std::size_t chunk = 4096;
    if (waiting_.size() >= chunk) present();
}

void TranscriptOutput::present() {
    if (!waiting_.empty()) host_.write_output(waiting_);
    waiting_.clear();
}

void TranscriptOutput::release() {
    present();
}

}  // namespace qav
