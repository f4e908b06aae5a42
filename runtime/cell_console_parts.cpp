// The console output and input for builds whose hosts draw cells and give PC keys themselves
// (the web page): no terminal bytes either way.
#include <memory>

#include "runtime/cell_output.h"
#include "runtime/console_core.h"
#include "runtime/transcript_output.h"

namespace qav {

std::unique_ptr<ConsoleOutput> make_console_output(Host& host, TextScreen& screen) {
    if (host.output_is_terminal()) return std::make_unique<CellOutput>(host, screen);
    return std::make_unique<TranscriptOutput>(host);
}

std::unique_ptr<ConsoleInput> make_console_input(Host& host) {
    if (host.input_is_terminal()) return std::make_unique<HostKeyInput>(host);
    return std::make_unique<RedirectedInput>(host);
}

}  // namespace qav
