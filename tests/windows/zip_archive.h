// The entries of a zip file, as a user's unpacker sees them.
#pragma once

#include <string>
#include <vector>

struct ZipEntry {
    std::string name;  // path inside the zip, '/' between folders
    std::string data;
};

// Every entry, folders included, in the zip's order; throws
// std::runtime_error if the file is missing or not a readable zip.
std::vector<ZipEntry> readZip(const std::string& path);

// Writes every file entry below `folder` (made if missing); refuses entries
// whose names would land outside it.
void unpackZip(const std::vector<ZipEntry>& entries, const std::string& folder);
