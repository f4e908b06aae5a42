// Runs a built program in the pseudo-terminal and prints its 25 rows after a key script, for
// the browser tests that hold the page's screen against the terminal's.
//   qav_native_screen PROGRAM [keys:BYTES | sleep:MS]...
// A keys step sends its bytes and waits until the program has been quiet for a moment; a sleep
// step lets the time pass. The last line is "exit CODE" once the program has ended, else
// "running".
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <string_view>

#include "tests/support/pty_terminal.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using qav::testing::PtyTerminal;

// Until no output has come for a while; a bounded wait that fails when the output never rests.
void wait_until_quiet(PtyTerminal& terminal) {
    const auto limit = std::chrono::steady_clock::now() + 5s;
    std::size_t seen = terminal.bytes_received();
    auto changed = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() < limit) {
        terminal.settle(20ms);
        const auto now = std::chrono::steady_clock::now();
        if (terminal.bytes_received() != seen) {
            seen = terminal.bytes_received();
            changed = now;
        } else if (now - changed >= 150ms) {
            return;
        }
    }
    throw qav::testing::WaitTimedOut("the program's output did not rest for 150 ms within 5 s");
}

int run(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s PROGRAM [keys:BYTES | sleep:MS]...\n", argv[0]);
        return 2;
    }
    // An empty folder for C:\, as the page has.
    qav::testing::TempDir disk;
    PtyTerminal::Options options;
    options.directory = disk.path();
    options.environment = {"COLORTERM=truecolor"};
    PtyTerminal terminal(std::filesystem::absolute(argv[1]).string(), options);
    if (!terminal.wait_until([&] { return !terminal.screen_text().empty(); }))
        throw qav::testing::WaitTimedOut("no first screen within 5 s");
    wait_until_quiet(terminal);
    for (int i = 2; i < argc; ++i) {
        const std::string_view step = argv[i];
        if (step.starts_with("keys:")) {
            terminal.send(step.substr(5));
            wait_until_quiet(terminal);
        } else if (step.starts_with("sleep:")) {
            terminal.settle(std::chrono::milliseconds(std::stoi(std::string(step.substr(6)))));
        } else {
            std::fprintf(stderr, "unknown step: %s\n", argv[i]);
            return 2;
        }
    }
    for (int row = 1; row <= 25; ++row) std::printf("%s\n", terminal.row(row).c_str());
    if (terminal.running()) {
        std::printf("running\n");
    } else {
        const int status = terminal.wait_exit(1000ms);
        std::printf("exit %d\n", WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
