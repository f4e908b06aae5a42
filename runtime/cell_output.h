#pragma once

#include "core/screen/cell_frame.h"
#include "runtime/screen_output.h"

namespace qav {

// The console on a host that draws cells: text goes onto the screen model, and each present
// hands the host the rows that changed since the last.
class CellOutput final : public ScreenOutput {
  public:
    CellOutput(Host& host, TextScreen& screen) : ScreenOutput(host, screen) {}

    void present() override;
    void repaint() override;
    void release() override;
    bool screen_hidden() const override;

  private:
    CellDiff diff_;
};

}  // namespace qav
