// The version resource (RT_VERSION) of a PE image: the fixed file and
// product versions, and the string tables Explorer shows as details.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

struct VersionResource {
    uint32_t id = 0;
    uint32_t language = 0;
    // major, minor, build, revision
    std::array<uint16_t, 4> fileVersion{};
    std::array<uint16_t, 4> productVersion{};
    uint32_t fileOs = 0;
    uint32_t fileType = 0;
    // Each StringFileInfo table by its key (language and code page in hex,
    // "040904b0"), holding name -> value, in UTF-8.
    std::map<std::string, std::map<std::string, std::string>> stringTables;
    // VarFileInfo's Translation: (language, code page) pairs.
    std::vector<std::pair<uint16_t, uint16_t>> translations;
};

// Reads the resource's bytes (a VS_VERSIONINFO block); throws
// std::runtime_error for anything malformed.
VersionResource parseVersionResource(const std::string& data);
