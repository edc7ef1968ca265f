// Just enough of a PE reader to check what the linker made of the program:
// machine, subsystem, DLL characteristics, imported DLLs, manifests,
// version information and the load configuration.
#pragma once

#include <cstdint>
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

struct PeImage {
    uint16_t machine = 0;
    uint16_t optionalHeaderMagic = 0;
    uint16_t subsystem = 0;
    uint16_t dllCharacteristics = 0;
    std::vector<std::string> importedDlls;
    std::vector<ManifestResource> manifests;
    std::vector<VersionResource> versions;
    std::optional<LoadConfiguration> loadConfiguration;  // none when the directory is empty
};

// Throws std::runtime_error for anything that is not a well-formed PE32.
PeImage readPeImage(const std::vector<uint8_t>& bytes);
