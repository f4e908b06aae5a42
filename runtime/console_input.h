#pragma once

#include "core/keys/key.h"
#include "core/keys/pointer_click.h"
#include "core/keys/pointer_targets.h"
#include "core/terminal/key_decoder.h"
#include "core/toolchain/key_path.h"
#include "host/host.h"

namespace qav {

enum class KeyStatus { Key, None, EndOfInput };

// Where the console's keys come from: a terminal's keyboard, whose bytes are decoded into PC
// keys, or a redirected standard input, read one byte at a time.
class ConsoleInput {
  public:
    virtual ~ConsoleInput() = default;

    // The next key that poll_key would return, without waiting.
    virtual KeyStatus next_key(Key& key) = 0;
    // The next key for the entry line; from a redirected input, with its line ends made Enter.
    virtual KeyStatus next_entry_key(Key& key) = 0;
    // Sleeps until a key may be waiting; true when the terminal must be repainted in full.
    virtual bool wait() = 0;
    // Throws away every key typed so far.
    virtual void discard_typed_keys() = 0;
    // Where a click chooses something now, for an input that reads the pointer itself.
    virtual void set_pointer_targets(const PointerTargets& targets) { (void)targets; }

    // Before an ending or a hand-over: takes, for a short while at most, the terminal's answers
    // still on their way, which would otherwise be typed at whatever reads the terminal next.
    // `keep_typed_ahead`: input already waiting is left for the program handed over to.
    virtual void await_terminal_answers(bool keep_typed_ahead) { (void)keep_typed_ahead; }
};

class KeyboardInput final : public ConsoleInput {
  public:
    explicit KeyboardInput(Host& host) : host_(host), decoder_(host.abilities().keys) {
        decoder_.answer_to(host.terminal_answers());
    }

    KeyStatus next_key(Key& key) override;
    QAV_KEY_PATH KeyStatus next_entry_key(Key& key) override { return next_key(key); }
    bool wait() override;
    void discard_typed_keys() override;
    void set_pointer_targets(const PointerTargets& targets) override {
        clicks_.set_targets(targets);
    }
    void await_terminal_answers(bool keep_typed_ahead) override;

  private:
    bool pull_input();
    void take_pointer_reports();

    Host& host_;
    KeyDecoder decoder_;
    bool terminal_gone_ = false;
    // The terminal's pointer reports, read by the one rule for a click; what a click typed
    // goes out before anything read after it.
    PointerClicks clicks_;
    std::string clicked_;
};

// A host that hands over PC keys itself: poll_key gets the keys it accepts, the entry line
// Ctrl+Break too.
class HostKeyInput final : public ConsoleInput {
  public:
    explicit HostKeyInput(Host& host) : host_(host) {}

    KeyStatus next_key(Key& key) override;
    KeyStatus next_entry_key(Key& key) override;
    bool wait() override { return host_.wait_for_input(-1); }
    void discard_typed_keys() override;

  private:
    Host& host_;
};

// Every byte is a key, but for the one that is dropped; the end of the input ends the wait.
class RedirectedInput final : public ConsoleInput {
  public:
    explicit RedirectedInput(Host& host) : host_(host) {}

    KeyStatus next_key(Key& key) override;
    // Text lines end in CR LF or in a lone LF: either ends the entry once.
    KeyStatus next_entry_key(Key& key) override;
    bool wait() override { return host_.wait_for_input(-1); }
    // What is in a file was not typed ahead by anyone: nothing to throw away.
    void discard_typed_keys() override {}

  private:
    Host& host_;
    bool after_carriage_return_ = false;  // the last byte taken was a carriage return
};

}  // namespace qav
