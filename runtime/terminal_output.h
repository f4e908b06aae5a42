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

    FrameScratch scratch_;  // before the writer that borrows it
    FrameWriter writer_;
    SignalEnding ending_;
    Frame frame_;  // the model as the last present found it
};

}  // namespace qav
