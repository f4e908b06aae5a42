#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "dos/program_file.h"

// The DOS rules that need no file system: completing a name, and what a program's first bytes
// say it needs.
namespace qav {

namespace {

constexpr std::size_t kMaxNameLength = 129;
constexpr std::size_t kMaxNameLengthWithExe = 128;
constexpr std::size_t kBaseLength = 8;
constexpr std::size_t kExtensionLength = 3;
constexpr std::string_view kExe = ".EXE";

bool is_ascii_letter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

char ascii_upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool is_separator(char c) {
    return c == '\\' || c == '/';
}

bool is_refused_character(char c) {
    if (static_cast<unsigned char>(c) < 32) return true;
    return std::string_view("\"+,;<=>[]|*?").find(c) != std::string_view::npos;
}

NameResult refuse(ErrorCode code) {
    return NameResult{{}, {}, code, false};
}

struct FittedComponent {
    std::string text;  // base, then "." and the extension if it is not empty
    bool has_extension;
};

// Fits one upper-cased component, neither "." nor "..", to 8.3.
std::optional<FittedComponent> fit_component(std::string_view component) {
    if (component.front() == '.') return std::nullopt;
    std::string base;
    std::string extension;
    bool in_extension = false;
    for (char c : component) {
        if (in_extension) {
            if (c == '.') return std::nullopt;
            extension += c;
        } else if (c == '.') {
            in_extension = true;
        } else if (base.size() == kBaseLength) {
            // A 9th character starts the extension, as if a "." stood before it.
            in_extension = true;
            extension += c;
        } else {
            base += c;
        }
    }
    if (extension.size() > kExtensionLength) extension.resize(kExtensionLength);
    std::string text = std::move(base);
    if (!extension.empty()) text += "." + extension;
    return FittedComponent{std::move(text), in_extension};
}
std::uint16_t little_endian_field(const unsigned char* bytes, std::size_t count,
                                  std::size_t offset) {
    if (offset + 2 > count) return 0;
    return static_cast<std::uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

// Load image of a relocatable executable: the pages the header counts, the last one perhaps
// partial, without the header itself.
std::uint32_t relocatable_memory(const unsigned char* header, std::size_t count) {
    constexpr std::uint32_t kPage = 512;
    constexpr std::uint32_t kParagraph = 16;
    const std::uint32_t last_page_bytes = little_endian_field(header, count, 2);
    const std::uint32_t pages = little_endian_field(header, count, 4);
    const std::uint32_t header_paragraphs = little_endian_field(header, count, 8);
    const std::uint32_t min_extra_paragraphs = little_endian_field(header, count, 10);

    std::uint32_t file_bytes = pages * kPage;
    // 0 means the last page is full; so does a count that does not fit in a page.
    if (pages > 0 && last_page_bytes != 0 && last_page_bytes < kPage) {
        file_bytes = (pages - 1) * kPage + last_page_bytes;
    }
    const std::uint32_t header_bytes = header_paragraphs * kParagraph;
    const std::uint32_t image = file_bytes > header_bytes ? file_bytes - header_bytes : 0;
    // At most 65535 * 512 + 65535 * 16 bytes: well inside 32 bits.
    return image + min_extra_paragraphs * kParagraph;
}
}  // namespace

NameResult complete_program_name(std::string_view name) {
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        if (is_refused_character(c)) return refuse(ErrorCode::BadFileName);
        if (c == ':' && !(i == 1 && is_ascii_letter(name[0]))) {
            return refuse(ErrorCode::BadFileName);
        }
    }

    std::string_view rest = name;
    if (name.size() >= 2 && name[1] == ':') {
        if (ascii_upper(name[0]) != 'C') return refuse(ErrorCode::DeviceUnavailable);
        rest.remove_prefix(2);
    }

    // The current directory of C: is its root, so a relative name starts there as well.
    // Each component twice: upper-cased, as DOS names it, and with the case it was written in,
    // fitted the same way, so the two always stand for the same characters.
    std::vector<std::string> directories;
    std::vector<std::string> written_directories;
    if (!rest.empty() && is_separator(rest.front())) rest.remove_prefix(1);

    bool has_extension = false;
    for (;;) {
        std::size_t end = 0;
        while (end < rest.size() && !is_separator(rest[end])) ++end;
        const std::string_view written(rest.substr(0, end));
        std::string component;
        for (char c : written) component += ascii_upper(c);
        const bool last = end == rest.size();
        if (!last) rest.remove_prefix(end + 1);

        if (last && (component.empty() || component == "." || component == "..")) {
            return refuse(ErrorCode::BadFileName);
        }
        if (component.empty() || component == ".") {
            // skipped
        } else if (component == "..") {
            if (directories.empty()) return refuse(ErrorCode::BadFileName);
            directories.pop_back();
            written_directories.pop_back();
        } else {
            std::optional<FittedComponent> fitted = fit_component(component);
            if (!fitted) return refuse(ErrorCode::BadFileName);
            directories.push_back(std::move(fitted->text));
            written_directories.push_back(fit_component(written)->text);
            has_extension = fitted->has_extension;
        }
        if (last) break;
    }

    std::string completed = "C:";
    std::string as_written = "C:";
    for (std::size_t i = 0; i < directories.size(); ++i) {
        completed += "\\" + directories[i];
        as_written += "\\" + written_directories[i];
    }
    std::size_t limit = kMaxNameLength;
    if (!has_extension) {
        completed += kExe;
        as_written += kExe;
        limit = kMaxNameLengthWithExe;
    }
    if (completed.size() > limit) return refuse(ErrorCode::BadFileName);
    return NameResult{std::move(completed), std::move(as_written), ErrorCode{}, true};
}
Inspected inspect_header(const unsigned char* header, std::size_t count, std::uintmax_t file_size) {
    if (count >= 2 && header[0] == 'M' && header[1] == 'Z') {
        return Inspected{ErrorCode{}, true, true, relocatable_memory(header, count)};
    }
    constexpr auto kMax = std::numeric_limits<std::uint32_t>::max();
    const std::uint32_t needed = file_size > kMax ? kMax : static_cast<std::uint32_t>(file_size);
    return Inspected{ErrorCode{}, true, false, needed};
}

}  // namespace qav
