/*
 * Reads a zip through libzip into memory and writes such a list of entries out to disk. The two
 * halves share only the ZipEntry list, so the archive is already closed when unpacking starts.
 * Both throw std::runtime_error at the first bad entry; files unpacked before it stay on disk.
 */
#include "zip_archive.h"

#include <zip.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>

namespace {

struct ArchiveCloser {
    // Frees the archive without writing anything back, which is all a read-only open needs.
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct FileCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};

}  // namespace

std::vector<ZipEntry> readZip(const std::string& path)
{
    int error = 0;
    std::unique_ptr<zip_t, ArchiveCloser> archive(zip_open(path.c_str(), ZIP_RDONLY, &error));
    if (!archive)
        throw std::runtime_error(
            "cannot open " + path + " as a zip (libzip error " + std::to_string(error) + ")");

    std::vector<ZipEntry> entries;
    zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        if (zip_stat_index(archive.get(), zip_uint64_t(i), 0, &stat) != 0)
            throw std::runtime_error("cannot read entry " + std::to_string(i) + " of " + path);
        std::unique_ptr<zip_file_t, FileCloser> file(zip_fopen_index(archive.get(), stat.index, 0));
        if (!file)
            throw std::runtime_error(std::string("cannot open ") + stat.name + " in " + path);
        // A folder entry has size 0 and reads 0 bytes, so it passes the check below; a short read
        // or libzip's -1 does not.
        std::string data(size_t(stat.size), '\0');
        if (zip_fread(file.get(), data.data(), stat.size) != zip_int64_t(stat.size))
            throw std::runtime_error(std::string("cannot read ") + stat.name + " in " + path);
        entries.push_back({stat.name, std::move(data)});
    }
    return entries;
}

void unpackZip(const std::vector<ZipEntry>& entries, const std::string& folder)
{
    namespace fs = std::filesystem;
    for (const ZipEntry& entry : entries) {
        // Normalising first moves any climb to the front: "a/../../b" becomes "../b" and is
        // refused, while "a/../b" becomes "b" and passes.
        fs::path name = fs::path(entry.name).lexically_normal();
        if (name.empty() || name.is_absolute() || *name.begin() == "..")
            throw std::runtime_error("zip entry outside the folder: " + entry.name);
        fs::path target = fs::path(folder) / name;
        if (!entry.name.empty() && entry.name.back() == '/') {
            fs::create_directories(target);
            continue;
        }
        // A zip need not list a file's folders before it, or at all.
        fs::create_directories(target.parent_path());
        std::ofstream out(target, std::ios::binary);
        out.write(entry.data.data(), std::streamsize(entry.data.size()));
        if (!out)
            throw std::runtime_error("cannot write " + target.string());
    }
}
