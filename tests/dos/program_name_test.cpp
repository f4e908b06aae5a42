/*
 * Checks how a typed program name becomes a full DOS path on drive C, and how error numbers become
 * messages. The name tests feed tables of names to complete_program_name, which reports success or
 * an error and gives the path twice, in upper case and in the case it was written in. The message
 * test casts plain numbers to ErrorCode and compares the text. The tests share no state, so they
 * can run in any order.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "dos/error_code.h"
#include "dos/program_file.h"

namespace qav {
namespace {

// Works on its own copy and changes a to z alone, so the result does not depend on the locale: 'q'
// becomes 'Q', while digits, "~" and "\" pass through.
std::string upper(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

// An empty `completed` means the name must be refused with `error`.
struct NameCase {
    std::string name;
    std::string completed;
    // Holds for rows that leave it out; just the two rows for other drives override it. It is not
    // read when a completed name is expected.
    ErrorCode error = ErrorCode::BadFileName;
};

TEST(CompleteProgramName, FollowsTheDosRules) {
    // Some refusals follow from the order of the rules. In "ABCDEFGHI.EXE" the 9th character has
    // already opened the extension, so the written dot would be a second one. "D:PR*G" expects
    // BadFileName although "D:PROG" expects DeviceUnavailable: a bad character outweighs a missing
    // drive.
    const std::vector<NameCase> cases = {
        // The names the menus pass.
        {"QAVCOLD.exe", "C:\\QAVCOLD.EXE"},
        {"qavnot.exe", "C:\\QAVNOT.EXE"},
        {"QAVMAIN.EXE", "C:\\QAVMAIN.EXE"},
        // ".EXE" only when there is no extension.
        {"qavmain", "C:\\QAVMAIN.EXE"},
        {"QAVLUBES", "C:\\QAVLUBES.EXE"},
        {"prog.com", "C:\\PROG.COM"},
        {"FOO.", "C:\\FOO"},
        {"MY PROG", "C:\\MY PROG.EXE"},
        {"A~1!", "C:\\A~1!.EXE"},
        // 8.3: a 9th character starts the extension, which is cut to 3.
        {"ABCDEFGHI", "C:\\ABCDEFGH.I"},
        {"ABCDEFGHIJKLMN", "C:\\ABCDEFGH.IJK"},
        {"FOO.EXEC", "C:\\FOO.EXE"},
        {"LONGDIRNAME\\prog", "C:\\LONGDIRN.AME\\PROG.EXE"},
        {"ABCDEFGHI.EXE", ""},
        {"ABCDEFGHIJKLM.X", ""},
        // Separators, the root, "." and "..".
        {"\\QAVMAIN.EXE", "C:\\QAVMAIN.EXE"},
        {"/QAVMAIN.EXE", "C:\\QAVMAIN.EXE"},
        {"sub/prog", "C:\\SUB\\PROG.EXE"},
        {"A\\\\B", "C:\\A\\B.EXE"},
        {".\\SUB\\.\\PROG", "C:\\SUB\\PROG.EXE"},
        {"SUB\\..\\PROG", "C:\\PROG.EXE"},
        {"A\\B\\..\\..\\PROG", "C:\\PROG.EXE"},
        {"..\\PROG", ""},
        {"\\..\\PROG", ""},
        {"SUB\\..\\..\\PROG", ""},
        // The last component must name a file.
        {"", ""},
        {"\\", ""},
        {"SUB\\", ""},
        {".", ""},
        {"SUB\\..", ""},
        {"C:", ""},
        // Drives.
        {"C:PROG", "C:\\PROG.EXE"},
        {"c:\\prog.exe", "C:\\PROG.EXE"},
        {"D:PROG", "", ErrorCode::DeviceUnavailable},
        {"a:\\PROG.EXE", "", ErrorCode::DeviceUnavailable},
        {"D:PR*G", ""},
        {"1:PROG", ""},
        {"C::PROG", ""},
        {"PROG:X", ""},
        // Dots.
        {"FOO.BAR.BAZ", ""},
        {"FOO..EXE", ""},
        {".PROFILE", ""},
        {"...\\PROG", ""},
        {"SUB\\.X", ""},
        {".EXE", ""},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE("name: \"" + c.name + "\"");
        const NameResult result = complete_program_name(c.name);
        if (c.completed.empty()) {
            EXPECT_FALSE(result.ok) << result.completed;
            EXPECT_EQ(result.error, c.error);
        } else {
            // Stops the whole test at the first name wrongly refused, since its paths would not be
            // worth comparing; the later rows are then not tried.
            ASSERT_TRUE(result.ok) << static_cast<int>(result.error);
            EXPECT_EQ(result.completed, c.completed);
            EXPECT_EQ(upper(result.as_written), c.completed) << "the same name in its own case";
        }
    }
}

// The lookup tries a name in the case it was written in first; completion keeps that spelling
// through the same 8.3 fitting, "." and "..", so that it stays the same name.
TEST(CompleteProgramName, KeepsTheCaseItWasWrittenIn) {
    // Two parts do not follow the written case: an added ".EXE" is in capitals even after
    // "qavmain", and the drive letter is raised, so "c:" gives "C:".
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"QAVCOLD.exe", "C:\\QAVCOLD.exe"},
        {"qavmain", "C:\\qavmain.EXE"},
        {"c:\\Prog.Exe", "C:\\Prog.Exe"},
        {"LongDirName/prog", "C:\\LongDirN.ame\\prog.EXE"},
        {"Sub\\..\\Other\\.\\Prog.eXeC", "C:\\Other\\Prog.eXe"},
    };
    for (const auto& [name, as_written] : cases) {
        SCOPED_TRACE(name);
        const NameResult result = complete_program_name(name);
        ASSERT_TRUE(result.ok);
        EXPECT_EQ(result.as_written, as_written);
    }
    // A refused name leaves no partial spelling behind for the lookup to try.
    EXPECT_EQ(complete_program_name("A|B").as_written, "");
}

TEST(CompleteProgramName, RefusesEachBadCharacter) {
    std::string refused = "\"+,;<=>[]|*?";
    // Starts at 0, so the zero byte is tried too.
    for (int c = 0; c < 32; ++c) refused += static_cast<char>(c);
    for (char c : refused) {
        // Appending the character to a std::string keeps a zero byte inside the name. Built as a C
        // string, the name would end there as "PR", which is valid.
        const std::string name = std::string("PR") + c + "OG.EXE";
        SCOPED_TRACE("character " + std::to_string(static_cast<unsigned char>(c)));
        const NameResult result = complete_program_name(name);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.error, ErrorCode::BadFileName);
    }
}

// 13 directories of 8 characters make "C:" plus 117 characters.
std::string deep_directories() {
    // The path starts with a backslash and ends without one, so a case appends "\NAME" directly.
    std::string path;
    for (int i = 0; i < 13; ++i) path += "\\AAAAAAAA";
    return path;
}

TEST(CompleteProgramName, LimitsTheCompletedLength) {
    const std::string dirs = deep_directories();
    struct LengthCase {
        std::string name;
        // Compared just when the name is accepted; in a refused row it has no effect.
        std::size_t completed_length;
        bool ok;
    };
    // "C:" and the directories take 119 characters. A written extension may bring the total to
    // 129, as "\BBBBB.CCC" adds 10. With ".EXE" added the limit is one lower: "\BBBB" gives 119 +
    // 5 + 4 = 128 and passes, while "\BBBBB" gives 129 and is refused.
    const std::vector<LengthCase> cases = {
        {dirs + "\\BBBBB.CCC", 129, true},
        {dirs + "\\BBBBBB.CCC", 130, false},
        {dirs + "\\BBBB", 128, true},  // ".EXE" added
        {dirs + "\\BBBBB", 129, false},
        // Only the completed name counts, not what was written.
        {"X\\..\\X\\..\\X\\..\\X\\..\\X\\..\\X\\..\\X\\..\\X\\..\\X\\..\\X\\..\\" + dirs.substr(1) +
             "\\BBBBB.CCC",
         129, true},
        // Cutting to 8.3 comes before the count.
        {dirs + "\\BBBBBBBBB.CCCCCC", 0, false},
        {dirs + "\\BBBBB.CCCCCCCC", 129, true},
    };
    for (const LengthCase& c : cases) {
        SCOPED_TRACE("name of " + std::to_string(c.name.size()) + " characters");
        const NameResult result = complete_program_name(c.name);
        EXPECT_EQ(result.ok, c.ok);
        // Follows the actual result, not the expected one, so a mismatch reported above still has
        // its length or error checked.
        if (result.ok) {
            EXPECT_EQ(result.completed.size(), c.completed_length);
        } else {
            EXPECT_EQ(result.error, ErrorCode::BadFileName);
        }
    }
}

TEST(ErrorMessage, KnownCodesAndTheRest) {
    const std::vector<std::pair<int, std::string_view>> cases = {
        {5, "Illegal function call"},   {6, "Overflow"},
        {13, "Type mismatch"},          {24, "Device timeout"},
        {25, "Device fault"},           {27, "Out of paper"},
        {53, "File not found"},         {57, "Device I/O error"},
        {62, "Input past end of file"}, {64, "Bad file name"},
        {67, "Too many files"},         {68, "Device unavailable"},
        {70, "Permission denied"},      {71, "Disk not ready"},
        {72, "Disk-media error"},       {75, "Path/File access error"},
        {0, "Unprintable error"},       {1, "Unprintable error"},
        {7, "Unprintable error"},       {255, "Unprintable error"},
        {256, "Unprintable error"},     {-53, "Unprintable error"},
    };
    for (const auto& [code, message] : cases) {
        // The cast lets numbers without a message, such as 256 and -53, reach the function, which
        // must answer them with the fallback text.
        EXPECT_EQ(error_message(static_cast<ErrorCode>(code)), message) << "code " << code;
    }
    // Ties the enumerator to its number: FileNotFound has to give the text that 53 gives in the
    // table.
    EXPECT_EQ(error_message(ErrorCode::FileNotFound), "File not found");
}

}  // namespace
}  // namespace qav
