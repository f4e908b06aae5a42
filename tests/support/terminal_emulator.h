#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>

struct VTerm;
struct VTermScreen;
struct VTermState;

namespace qav {
struct Frame;
}

namespace qav::testing {

// A real terminal emulator (libvterm) fed with the bytes a program writes, read back in the
// CGA terms of the screen model.
//
// The terminal's default colours are ones no CGA colour comes near, so a cell that was left in
// them reads as colour -1. Without back-colour-erase, as GNU screen and tmux are, every erase
// and every scroll leaves the default colours, whatever background is set. Every control
// sequence received is noted, so a test can see that a terminal was sent nothing it lacks.
class TerminalEmulator {
  public:
    struct Options {
        int rows = 25;
        int columns = 80;
        bool back_colour_erase = true;
    };

    explicit TerminalEmulator(Options options);
    TerminalEmulator() : TerminalEmulator(Options{}) {}
    ~TerminalEmulator();
    TerminalEmulator(const TerminalEmulator&) = delete;
    TerminalEmulator& operator=(const TerminalEmulator&) = delete;

    void feed(std::string_view bytes);
    void resize(int rows, int columns);

    // 1-based; the row as UTF-8 with trailing blanks removed.
    std::string row(int row) const;
    std::string screen_text() const;
    char32_t character(int row, int column) const;
    // CGA colour numbers read back from the emulator's colours: the sixteen ANSI colours by
    // index (bold with one of the first eight as its bright colour), other palette entries and
    // RGB colours as the CGA colour within a few steps of them; -1 for anything else.
    int foreground(int row, int column) const;
    int background(int row, int column) const;
    std::uint32_t foreground_rgb(int row, int column) const;
    bool blink(int row, int column) const;
    bool bold(int row, int column) const;
    bool reverse(int row, int column) const;
    // The first cell that differs from the frame in character, colours or blink, as text;
    // empty when the screen shows the frame.
    std::string difference(const Frame& frame) const;

    int cursor_row() const;
    int cursor_column() const;
    bool cursor_visible() const { return cursor_visible_; }
    int cursor_shape() const {  // 1 block, 2 underline, 3 bar (libvterm's numbering)
        return cursor_shape_;
    }
    // DECSCUSR's blink as libvterm takes it, as xterm does: 0 and the odd shapes blink.
    bool cursor_blinks() const { return cursor_blinks_; }
    int bells() const { return bells_; }
    // Keypad-transmit mode as xterm-like descriptions switch it: DECCKM and DECKPAM.
    bool keypad_transmit() const { return cursor_keys_application_ && keypad_application_; }
    bool keypad_touched() const { return keypad_touched_; }
    // Presses and releases reported in the SGR form: modes 1000 and 1006 both set. Touched:
    // either was ever set or reset.
    bool pointer_reports() const { return click_reports_ && sgr_reports_; }
    bool pointer_touched() const { return pointer_touched_; }

    // Control sequences received, each noted by its form: "CSI X" (ECH), "CSI SP q"
    // (DECSCUSR), "CSI ? 25 h", "SGR 38", "ESC =" and so on.
    bool received(const std::string& form) const { return received_.contains(form); }
    const std::set<std::string>& received_forms() const { return received_; }

    // Callbacks from the emulator.
    void set_cursor_visible(bool visible) { cursor_visible_ = visible; }
    void set_cursor_shape(int shape) { cursor_shape_ = shape; }
    void set_cursor_blinks(bool blinks) { cursor_blinks_ = blinks; }
    void ring() { ++bells_; }

  private:
    enum class Parse { ground, escape, csi };
    void pass(std::string_view bytes);
    void finish_escape();
    void finish_csi();
    // Runs an erasing sequence with the default background, as a terminal without
    // back-colour-erase does, then sets the background back.
    void erase_in_default_colours(std::string_view sequence);
    bool at_bottom_margin() const;
    bool at_top_margin() const;

    VTerm* vt_ = nullptr;
    VTermScreen* screen_ = nullptr;
    VTermState* state_ = nullptr;
    Options options_;
    Parse parse_ = Parse::ground;
    std::string sequence_;
    int top_margin_ = 1;
    int bottom_margin_;
    bool cursor_visible_ = true;
    int cursor_shape_ = 1;
    bool cursor_blinks_ = false;  // a steady block, as xterm and urxvt start
    int bells_ = 0;
    bool cursor_keys_application_ = false;
    bool keypad_application_ = false;
    bool keypad_touched_ = false;
    bool click_reports_ = false;
    bool sgr_reports_ = false;
    bool pointer_touched_ = false;
    std::set<std::string> received_;
};

}  // namespace qav::testing
