/*
 * Plays a scripted keyboard to the program under test and records what it writes. Reading takes
 * only what is already waiting; the wait call moves the next scripted chunk into the waiting
 * buffer, so later input reaches a program that reads, finds nothing and then waits. When a
 * keyboard's script runs dry, that wait throws, and run_program_on turns the throw into a return
 * code.
 */
#include "tests/support/scripted_host.h"

#include <algorithm>

#include "core/terminal/control_sequences.h"
#include "runtime/console_core.h"

namespace qav::testing {

void ScriptedHost::prepare_signal_ending(std::string_view bytes) {
    ending_before_ = bytes;
    ending_after_.clear();
    ending_moves_ = false;
    join_signal_ending();
}

void ScriptedHost::prepare_signal_ending(std::string_view before_move,
                                         std::string_view after_move) {
    ending_before_ = before_move;
    ending_after_ = after_move;
    ending_moves_ = true;
    join_signal_ending();
}

void ScriptedHost::move_signal_ending_cursor(int row, int column) {
    ending_row_ = row;
    ending_column_ = column;
    join_signal_ending();
}

// The cursor move is added only for the two-part ending, and only once a row above 0 has been
// given. ending_row_ outlives each prepare call, so a move made earlier still counts for the next
// ending.
void ScriptedHost::join_signal_ending() {
    signal_ending = ending_before_;
    if (ending_moves_ && ending_row_ > 0)
        sequence::cursor_position(signal_ending, ending_row_, ending_column_);
    signal_ending += ending_after_;
}

void ScriptedHost::write_output(std::string_view bytes) {
    output += bytes;
    ++writes;
}

ReadStatus ScriptedHost::read_input(std::string& into, std::size_t max) {
    if (readable_.empty()) {
        // Redirected input ends when the script does; a keyboard just has nothing waiting.
        if ((!input_terminal || hung_up) && next_chunk_ >= chunks_.size())
            return ReadStatus::EndOfInput;
        return ReadStatus::Nothing;
    }
    const std::size_t n = std::min(max, readable_.size());
    into.append(readable_, 0, n);
    readable_.erase(0, n);
    return ReadStatus::Data;
}

Key ScriptedHost::take_key() {
    if (keys_ready_.empty()) return {};
    const Key key = keys_ready_.front();
    keys_ready_.pop_front();
    return key;
}

bool ScriptedHost::wait_for_input(int timeout_ms) {
    ++waits;
    if (pc_keys) {
        if (!keys_ready_.empty()) return false;
        if (next_key_chunk_ < key_chunks_.size()) {
            const std::vector<Key>& chunk = key_chunks_[next_key_chunk_++];
            keys_ready_.insert(keys_ready_.end(), chunk.begin(), chunk.end());
            return false;
        }
        throw ScriptExhausted{};
    }
    if (!readable_.empty()) return false;
    // A timed wait never brings the next chunk, so an ESC at the end of one chunk is not joined
    // with the bytes of the next.
    if (timeout_ms >= 0) return false;  // the escape delay runs out
    if (next_chunk_ < chunks_.size()) {
        readable_ += chunks_[next_chunk_++];
        return false;
    }
    if (!input_terminal) return false;  // the next read reports the end of input
    throw ScriptExhausted{};
}

std::string ScriptedHost::take_output() {
    // output keeps everything and taken_ marks how far earlier calls got. It must not be shortened
    // in between, as substr throws once taken_ lies past the end.
    std::string part = output.substr(taken_);
    taken_ = output.size();
    return part;
}

int run_program_on(ScriptedHost& host, const std::function<void()>& body) {
    install_console(host);
    try {
        body();
    } catch (const ProgramExit& exit) {
        return exit.code;
    } catch (const ScriptExhausted&) {
        return -1;
    }
    return -2;  // the body returned without ending the program
}

}  // namespace qav::testing
