/*
 * Turns one key at a time into an edit of a text line and tells the caller what changed. A key is
 * first reduced to an Action, and apply_key carries that action out on the text, the cursor and
 * the insert flag, which persist from key to key. Each edit keeps the cursor between 0 and the
 * text length, and the length within max_length. The report comes from comparing the text with a
 * copy taken before the edit, so the single actions need not track what they touched.
 */
#include "core/entry/entry_line.h"

#include <algorithm>
#include <cstdint>

#include "core/keys/scan_codes.h"
#include "core/toolchain/key_path.h"

namespace qav {
namespace {

// Control codes 1 to 31 as keys.
enum : unsigned char {
    ctrl_a = 1,
    ctrl_b = 2,  // word left
    ctrl_c = 3,  // break
    ctrl_d = 4,
    ctrl_e = 5,   // delete to end
    ctrl_f = 6,   // word right
    ctrl_g = 7,   // bell
    ctrl_h = 8,   // backspace
    ctrl_i = 9,   // tab
    ctrl_j = 10,  // line feed
    ctrl_k = 11,  // home
    ctrl_l = 12,
    ctrl_m = 13,  // enter
    ctrl_n = 14,  // end
    ctrl_o = 15,
    ctrl_p = 16,
    ctrl_q = 17,
    ctrl_r = 18,  // insert mode
    ctrl_s = 19,
    ctrl_t = 20,  // key labels
    ctrl_u = 21,  // clear line
    ctrl_v = 22,
    ctrl_w = 23,
    ctrl_x = 24,
    ctrl_y = 25,
    ctrl_z = 26,
    escape = 27,
    ctrl_backslash = 28,  // right
    ctrl_bracket = 29,    // left
    ctrl_caret = 30,
    ctrl_underscore = 31,
};

// Several keys can share one action, so insert mode and batching are decided on the action and not
// on the key.
enum class Action {
    Type,
    Enter,
    Backspace,
    Delete,
    Left,
    Right,
    Home,
    End,
    WordLeft,
    WordRight,
    DeleteToEnd,
    Clear,
    ToggleInsert,
    Tab,
    ToggleLabels,
    Break,
    LineFeed,
    Beep,
    Ignore,
};

// The codes that give Type go into the text as they are, as control characters. Code 0 falls to
// the default and is ignored.
Action control_action(unsigned char c) {
    switch (c) {
        case ctrl_a:
        case ctrl_d:
        case ctrl_o:
        case ctrl_p:
        case ctrl_q:
        case ctrl_s:
        case ctrl_v:
        case ctrl_w:
        case ctrl_x:
        case ctrl_y:
        case ctrl_z:
            return Action::Type;
        case ctrl_b:
            return Action::WordLeft;
        case ctrl_c:
            return Action::Break;
        case ctrl_e:
            return Action::DeleteToEnd;
        case ctrl_f:
            return Action::WordRight;
        case ctrl_h:
            return Action::Backspace;
        case ctrl_i:
            return Action::Tab;
        case ctrl_j:
            return Action::LineFeed;
        case ctrl_k:
            return Action::Home;
        case ctrl_m:
            return Action::Enter;
        case ctrl_n:
            return Action::End;
        case ctrl_r:
            return Action::ToggleInsert;
        case ctrl_t:
            return Action::ToggleLabels;
        case ctrl_u:
        case escape:
            return Action::Clear;
        case ctrl_backslash:
            return Action::Right;
        case ctrl_bracket:
            return Action::Left;
        case ctrl_g:
        case ctrl_l:
        case ctrl_caret:
        case ctrl_underscore:
            return Action::Beep;
        default:
            return Action::Ignore;
    }
}

// Codes with an editing action are settled by the switch first; only the remainder is sorted into
// beep or silence.
Action extended_action(std::uint8_t code) {
    switch (code) {
        case scan::home:
            return Action::Home;
        case scan::left:
            return Action::Left;
        case scan::right:
            return Action::Right;
        case scan::end:
            return Action::End;
        case scan::insert:
            return Action::ToggleInsert;
        case scan::del:
            return Action::Delete;
        case scan::ctrl_left:
            return Action::WordLeft;
        case scan::ctrl_right:
            return Action::WordRight;
        case scan::ctrl_end:
            return Action::DeleteToEnd;
        case scan::ctrl_break:
            return Action::Break;
        default:
            break;
    }
    auto in = [code](std::uint8_t low, std::uint8_t high) { return code >= low && code <= high; };
    // Keys that have a meaning elsewhere in an editor but none here are refused audibly;
    // plain function keys and unknown codes pass silently.
    const bool beeps = code == scan::ctrl_2 || code == scan::shift_tab ||
                       in(scan::alt_q, scan::alt_p) || in(scan::alt_a, scan::alt_l) ||
                       in(scan::alt_z, scan::alt_m) || code == scan::up || code == scan::page_up ||
                       code == scan::down || code == scan::page_down ||
                       in(scan::shift_f1, scan::alt_f10) || code == scan::ctrl_print_screen ||
                       code == scan::ctrl_page_down || code == scan::ctrl_home ||
                       in(scan::alt_1, scan::alt_equals) || code == scan::ctrl_page_up ||
                       in(scan::shift_f11, scan::alt_f12);
    return beeps ? Action::Beep : Action::Ignore;
}

// There is no upper limit on typed characters, so 127 is typed as well.
Action action_of(Key key) {
    if (key.is_character()) return key.code() >= 32 ? Action::Type : control_action(key.code());
    if (key.is_extended()) return extended_action(key.scan());
    return Action::Ignore;
}

// ToggleInsert must stay out of this list: apply_key clears the flag before it acts, so the toggle
// would then always switch insert mode on. Typing, Tab, Backspace and Delete keep the mode.
bool ends_insert_mode(Action a) {
    switch (a) {
        case Action::WordLeft:
        case Action::WordRight:
        case Action::Left:
        case Action::Right:
        case Action::Home:
        case Action::End:
        case Action::DeleteToEnd:
        case Action::Clear:
        case Action::Enter:
        case Action::LineFeed:
        case Action::Break:
            return true;
        default:
            return false;
    }
}

// Points, signs and blanks separate words, so "-12.5" holds the two words 12 and 5.
bool is_word_character(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The comparison stops at the end of the shorter text: from "12" to "123", or back, the result is
// 2.
std::size_t first_difference(std::string_view before, std::string_view after) {
    auto [b, a] = std::mismatch(before.begin(), before.end(), after.begin(), after.end());
    // Both ends must be reached; with only one reached, a text was lengthened or cut and the
    // change starts there.
    if (b == before.end() && a == after.end()) return EntryLine::npos;
    return static_cast<std::size_t>(b - before.begin());
}

}  // namespace

QAV_KEY_PATH bool EntryLine::is_typed_character(Key key) {
    return action_of(key) == Action::Type;
}

// At the end of the text a character is appended in either mode. A full line therefore refuses
// insertion and appending but can still be overwritten in the middle. On false nothing has
// changed.
bool EntryLine::put_character(char c) {
    if (insert_ || cursor_ == text_.size()) {
        if (text_.size() >= max_length) return false;
        text_.insert(cursor_, 1, c);
    } else {
        text_[cursor_] = c;
    }
    ++cursor_;
    return true;
}

// Puts in all the blanks or none, so a refused Tab leaves text and cursor alone.
bool EntryLine::put_blanks(std::size_t count) {
    // Overwriting lengthens the text only by what passes its end: 8 blanks at cursor 8 of a
    // 10-character text give 16, not 18.
    std::size_t new_length =
        insert_ ? text_.size() + count : std::max(text_.size(), cursor_ + count);
    if (new_length > max_length) return false;
    if (insert_) {
        text_.insert(cursor_, count, ' ');
    } else {
        // Replaces only what lies behind the cursor and appends the other blanks; in that example
        // 2 characters give way to 8 blanks.
        text_.replace(cursor_, std::min(count, text_.size() - cursor_), count, ' ');
    }
    cursor_ += count;
    return true;
}

// Separators go first, then the word, so the cursor lands on a word's first character: in "12 34"
// from 5 to 3, then to 0.
void EntryLine::ctrl_left() {
    while (cursor_ > 0 && !is_word_character(text_[cursor_ - 1])) --cursor_;
    while (cursor_ > 0 && is_word_character(text_[cursor_ - 1])) --cursor_;
}

// The word goes first here, then the separators, which leads to the start of the next word or to
// the end of the text: in "12 34" from 0 to 3, then to 5.
void EntryLine::ctrl_right() {
    while (cursor_ < text_.size() && is_word_character(text_[cursor_])) ++cursor_;
    while (cursor_ < text_.size() && !is_word_character(text_[cursor_])) ++cursor_;
}

QAV_KEY_PATH EntryLine::Effect EntryLine::apply_key(Key key) {
    Effect effect;
    effect.old_length = text_.size();
    // Must be taken before the switch, as first_difference needs the unedited text.
    const std::string before = text_;

    Action action = action_of(key);
    if (ends_insert_mode(action)) insert_ = false;

    switch (action) {
        case Action::Type:
            effect.beep = !put_character(static_cast<char>(key.code()));
            break;
        case Action::Enter:
            effect.outcome = Outcome::Enter;
            break;
        case Action::Break:
            effect.outcome = Outcome::Break;
            break;
        case Action::Backspace:
            if (cursor_ > 0) {
                --cursor_;
                text_.erase(cursor_, 1);
            } else if (!text_.empty()) {
                // At the start of the line Backspace removes the character under the cursor, as
                // Delete does.
                text_.erase(0, 1);
            }
            break;
        case Action::Delete:
            if (cursor_ < text_.size()) text_.erase(cursor_, 1);
            break;
        case Action::Left:
            if (cursor_ > 0) --cursor_;
            break;
        case Action::Right:
            if (cursor_ < text_.size()) {
                ++cursor_;
            } else {
                // Past the last character Right appends a blank, and beeps once the line is full.
                effect.beep = !put_character(' ');
            }
            break;
        case Action::Home:
            cursor_ = 0;
            break;
        case Action::End:
            cursor_ = text_.size();
            break;
        case Action::WordLeft:
            ctrl_left();
            break;
        case Action::WordRight:
            ctrl_right();
            break;
        case Action::DeleteToEnd:
            // With the cursor at the end this is valid and erases nothing.
            text_.erase(cursor_);
            break;
        case Action::Clear:
            text_.clear();
            // A cursor left beyond the emptied text would make the next insert throw.
            cursor_ = 0;
            break;
        case Action::ToggleInsert:
            insert_ = !insert_;
            break;
        // Gives 1 to 8 blanks: 3 from cursor 5, 8 from cursor 8. From cursor 248 on, the next stop
        // is 256, past max_length, so Tab only beeps.
        case Action::Tab:
            // Tab stops count from the start of the typed text, not from the screen column.
            effect.beep = !put_blanks(8 - cursor_ % 8);
            break;
        case Action::ToggleLabels:
            effect.toggle_labels = true;
            break;
        case Action::Beep:
            effect.beep = true;
            break;
        // A line feed has already ended insert mode above and does nothing more.
        case Action::LineFeed:
        case Action::Ignore:
            break;
    }

    effect.first_changed = first_difference(before, text_);
    return effect;
}

// Characters go straight to put_character without action_of, so a control code with an editing
// meaning would be stored as text; callers should pass only what is_typed_character accepts.
QAV_KEY_PATH EntryLine::Effect EntryLine::insert_text(std::string_view chars) {
    Effect effect;
    effect.old_length = text_.size();
    const std::string before = text_;
    for (char c : chars) {
        if (!put_character(c)) {
            effect.beep = true;
            // What went in before stays: 5 characters appended to a text of 253 leave the first 2
            // in place.
            break;
        }
    }
    effect.first_changed = first_difference(before, text_);
    return effect;
}

}  // namespace qav
