// Every kind of console output and input, for builds whose hosts may be terminals.
#include <memory>

#include "runtime/cell_output.h"
#include "runtime/console_core.h"
#include "runtime/terminal_output.h"
#include "runtime/transcript_output.h"

namespace qav {

std::unique_ptr<ConsoleOutput> make_console_output(Host& host, TextScreen& screen) {
    if (host.output_is_terminal()) {
        if (host.draws_cells()) return std::make_unique<CellOutput>(host, screen);
        return std::make_unique<TerminalOutput>(host, screen);
    }
    return std::make_unique<TranscriptOutput>(host);
}

std::unique_ptr<ConsoleInput> make_console_input(Host& host) {
    if (host.input_is_terminal()) {
        if (host.gives_keys()) return std::make_unique<HostKeyInput>(host);
        return std::make_unique<KeyboardInput>(host);
    }
    return std::make_unique<RedirectedInput>(host);
}

}  // namespace qav
