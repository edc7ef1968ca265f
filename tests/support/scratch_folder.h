// A test's own folder, made under the build tree's scratch folder and removed
// with the object. A test that CTest kills cannot remove its own: the
// scratch fixture (tests/CMakeLists.txt) clears the whole folder before and
// after the tests that use it, and never touches anyone else's files.
#pragma once

#include <string>

class ScratchFolder {
public:
    // A fresh folder named `kind`-XXXXXX; throws std::runtime_error if it
    // cannot be made.
    explicit ScratchFolder(const std::string& kind);
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& path() const { return path_; }
    // Left in place when the object goes away, for a person to look at.
    void keep() { kept_ = true; }

private:
    std::string path_;
    bool kept_ = false;
};
