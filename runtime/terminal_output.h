#pragma once

#include "core/terminal/frame_writer.h"
#include "core/terminal/signal_ending.h"
#include "runtime/screen_output.h"

namespace qav {

// The console on a terminal: text goes onto the screen model, and each present brings the
// terminal up to date with it in one write.
class TerminalOutput final : public ScreenOutput {
  public:
    TerminalOutput(Host& host, TextScreen& screen);

    void present() override;
    void repaint() override;
    void release() override;
    bool screen_hidden() const override;

  private:
    void prepare_signal_ending(const Frame& shown);
    // The questions out before the first frame, the abilities raised once they are answered;
    // the rows whose colours that changed.
    [[gnu::noinline]] std::uint32_t follow_answers();

    FrameScratch scratch_;  // before the writer that borrows it
    FrameWriter writer_;
    SignalEnding ending_;
    Frame frame_;               // the model as the last present found it
    TerminalAnswers* answers_;  // until the abilities are raised by them
};

}  // namespace qav
