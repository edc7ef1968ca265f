// Just enough of a PE reader to check what the linker made of the program:
// machine, subsystem, DLL characteristics, imported DLLs, manifests,
// version information and the load configuration.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "version_resource.h"

struct ManifestResource {
    uint32_t id = 0;
    uint32_t language = 0;
    std::string text;
};

// The load configuration directory (data directory 10) as the image gives it.
struct LoadConfiguration {
    uint32_t directoryRva = 0;
    uint32_t directorySize = 0;
    // The directory's bytes: the structure, which starts with its own Size.
    std::string bytes;
};

// A group icon (RT_GROUP_ICON): one entry per image, each naming the RT_ICON
// resource that holds it.
struct GroupIconEntry {
    int width = 0;  // 256 where the entry's byte says 0
    int height = 0;
    uint16_t bitCount = 0;
    uint32_t bytes = 0;
    uint16_t iconId = 0;
};

struct GroupIcon {
    uint32_t id = 0;
    std::vector<GroupIconEntry> entries;
};

struct PeImage {
    uint16_t machine = 0;
    uint16_t optionalHeaderMagic = 0;
    uint16_t subsystem = 0;
    uint16_t dllCharacteristics = 0;
    std::vector<std::string> importedDlls;
    std::vector<ManifestResource> manifests;
    std::vector<VersionResource> versions;
    std::vector<GroupIcon> groupIcons;
    std::map<uint32_t, std::string> icons;  // RT_ICON images by ID
    std::optional<LoadConfiguration> loadConfiguration;  // none when the directory is empty
};

// Throws std::runtime_error for anything that is not a well-formed PE32.
PeImage readPeImage(const std::vector<uint8_t>& bytes);
