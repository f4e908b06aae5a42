#pragma once

#include <string>

namespace qav::testing {

// A fresh directory under the system's temporary directory, removed with everything in it
// when the object goes, even where a test took permissions away.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

}  // namespace qav::testing
