/*
 * Makes a randomly named directory and later deletes it with its contents. The constructor tries
 * up to 100 names and throws if none can be made; the destructor restores the owner's rights on
 * subdirectories before it removes the tree.
 */
#include "tests/support/temp_dir.h"

#include <cstdint>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>

namespace qav::testing {

// create_directory fails on a name that exists, so a name taken by a parallel test is simply
// drawn again; std::filesystem keeps this working where there is no mkdtemp.
TempDir::TempDir() {
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    std::random_device seed;
    std::mt19937_64 draw{(static_cast<std::uint64_t>(seed()) << 32) ^ seed()};
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = "qav-test-";
        // sizeof counts the closing NUL, so the minus 1 leaves the 36 letters and digits.
        for (int i = 0; i < 12; ++i) name += letters[draw() % (sizeof letters - 1)];
        const std::filesystem::path candidate = base / name;
        std::error_code error;
        if (std::filesystem::create_directory(candidate, error)) {
            std::filesystem::permissions(candidate, std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::replace, error);
            path_ = candidate.string();
            return;
        }
        // A directory of that name makes create_directory return false with no error set, so both
        // that and file_exists lead to another draw.
        if (error && error != std::errc::file_exists)
            throw std::runtime_error("cannot make a directory in " + base.string() + ": " +
                                     error.message());
    }
    throw std::runtime_error("no free temporary directory name in " + base.string());
}

TempDir::~TempDir() {
    std::error_code ignored;
    // The walk enters a subdirectory only when it advances past its entry, so rights added here
    // are in place before it is opened.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(path_, ignored)) {
        if (entry.is_directory(ignored)) {
            std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ignored);
        }
    }
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace qav::testing
