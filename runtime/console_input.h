#pragma once

#include "core/keys/key.h"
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
};

class KeyboardInput final : public ConsoleInput {
  public:
    explicit KeyboardInput(Host& host) : host_(host), decoder_(host.abilities().keys) {}

    KeyStatus next_key(Key& key) override;
    QAV_KEY_PATH KeyStatus next_entry_key(Key& key) override { return next_key(key); }
    bool wait() override;
    void discard_typed_keys() override;

  private:
    bool pull_input();

    Host& host_;
    KeyDecoder decoder_;
    bool terminal_gone_ = false;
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
