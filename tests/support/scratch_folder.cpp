/*
 * Makes a directory with mkdtemp and removes it with its contents in the destructor unless it was
 * kept.
 */
#include "scratch_folder.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

ScratchFolder::ScratchFolder(const std::string& kind)
{
    std::error_code error;
    std::filesystem::create_directories(QUORVELL_SCRATCH_ROOT, error);
    std::string pattern = std::string(QUORVELL_SCRATCH_ROOT) + "/" + kind + "-XXXXXX";
    // mkdtemp writes the chosen name over the X's, so pattern then holds the real path.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a folder like " + pattern);
    path_ = pattern;
}

ScratchFolder::~ScratchFolder()
{
    if (!kept_) {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
}
