/*
 * Parses a PE32 file held in memory into a PeImage. Reads go through Reader, which checks them
 * against the end of the buffer and throws, so the parsing code can follow offsets from the file
 * without checks of its own. readPeImage takes the headers first, then registers the sections, and
 * only then follows the import, resource and load configuration directories, because their
 * addresses are turned into file offsets by way of the sections. Resources are flattened into one
 * list before they are sorted by type.
 */
#include "pe_image.h"

#include <cstring>
#include <stdexcept>

namespace {

const uint32_t RT_ICON_TYPE = 3;
const uint32_t RT_GROUP_ICON_TYPE = 14;
const uint32_t RT_VERSION_TYPE = 16;
const uint32_t RT_MANIFEST_TYPE = 24;
const unsigned IMPORT_DIRECTORY = 1;
const unsigned RESOURCE_DIRECTORY = 2;
const unsigned LOAD_CONFIG_DIRECTORY = 10;

struct Section {
    uint32_t virtualAddress, virtualSize, rawOffset, rawSize;
};

class Reader {
public:
    explicit Reader(const std::vector<uint8_t>& bytes)
        : bytes_(bytes)
    {
    }

    template <typename T> T at(size_t offset) const
    {
        // Subtracting after the first test avoids offset + sizeof(T), which could wrap round for a
        // huge offset and pass.
        if (offset > bytes_.size() || bytes_.size() - offset < sizeof(T))
            throw std::runtime_error("read past the end of the file");
        T value;
        std::memcpy(&value, bytes_.data() + offset, sizeof(T));
        return value;
    }

    std::string cString(size_t offset) const
    {
        // Reading through at() makes a string without a terminator throw at the end of the file.
        std::string s;
        for (char c; (c = char(at<uint8_t>(offset))) != 0; ++offset)
            s += c;
        return s;
    }

    std::string bytes(size_t offset, size_t size) const
    {
        if (offset > bytes_.size() || bytes_.size() - offset < size)
            throw std::runtime_error("data past the end of the file");
        return std::string(bytes_.begin() + long(offset), bytes_.begin() + long(offset + size));
    }

    void addSection(const Section& s) { sections_.push_back(s); }

    size_t fileOffset(uint32_t rva) const
    {
        for (const Section& s : sections_) {
            // The larger size counts, as either may exceed the other. With address 0x1000, virtual
            // size 0x10, raw size 0x200 and raw offset 0x400, address 0x1100 still maps to 0x500.
            uint32_t span = s.virtualSize > s.rawSize ? s.virtualSize : s.rawSize;
            if (rva >= s.virtualAddress && rva - s.virtualAddress < span)
                return size_t(s.rawOffset) + (rva - s.virtualAddress);
        }
        throw std::runtime_error("address outside every section");
    }

private:
    // Not a copy: the vector must outlive the Reader.
    const std::vector<uint8_t>& bytes_;
    std::vector<Section> sections_;
};

void readImports(const Reader& r, uint32_t rva, PeImage& image)
{
    for (size_t d = r.fileOffset(rva);; d += 20) {
        uint32_t nameRva = r.at<uint32_t>(d + 12);
        // The table has no count; a descriptor whose name and address table (offset 16) are both
        // zero ends it.
        if (nameRva == 0 && r.at<uint32_t>(d + 16) == 0)
            break;
        image.importedDlls.push_back(r.cString(r.fileOffset(nameRva)));
        if (image.importedDlls.size() > 1000)
            throw std::runtime_error("unterminated import directory");
    }
}

// Entries of one resource directory: (id or name offset, offset of what it points at).
std::vector<std::pair<uint32_t, uint32_t>> directoryEntries(const Reader& r, size_t directory)
{
    // Named entries and ID entries are counted apart but lie in one run after the 16-byte header.
    // Widening first keeps the sum from overflowing 16 bits.
    uint32_t count = uint32_t(r.at<uint16_t>(directory + 12)) + r.at<uint16_t>(directory + 14);
    std::vector<std::pair<uint32_t, uint32_t>> entries;
    for (uint32_t i = 0; i < count; ++i) {
        size_t e = directory + 16 + size_t(i) * 8;
        entries.emplace_back(r.at<uint32_t>(e), r.at<uint32_t>(e + 4));
    }
    return entries;
}

// This bit in an entry's target marks another directory level; the other bits are an offset from
// the resource root, not from the current directory.
const uint32_t SUBDIRECTORY = 0x80000000u;

struct Resource {
    uint32_t type, id, language;
    std::string data;
};

// Every resource under its type, ID and language (the three levels of the
// resource directory).
std::vector<Resource> readResources(const Reader& r, uint32_t rva)
{
    std::vector<Resource> resources;
    size_t root = r.fileOffset(rva);
    for (auto [type, typeTarget] : directoryEntries(r, root)) {
        if (!(typeTarget & SUBDIRECTORY))
            throw std::runtime_error("resource type without an ID level");
        for (auto [id, idTarget] : directoryEntries(r, root + (typeTarget & ~SUBDIRECTORY))) {
            if (!(idTarget & SUBDIRECTORY))
                throw std::runtime_error("resource without a language level");
            for (auto [language, dataEntry] :
                directoryEntries(r, root + (idTarget & ~SUBDIRECTORY))) {
                size_t entry = root + (dataEntry & ~SUBDIRECTORY);
                // Unlike the offsets above, this is an address in the loaded image, so it has to
                // go through fileOffset.
                uint32_t dataRva = r.at<uint32_t>(entry);
                uint32_t size = r.at<uint32_t>(entry + 4);
                resources.push_back({type, id, language, r.bytes(r.fileOffset(dataRva), size)});
            }
        }
    }
    return resources;
}

// The group's header (reserved, type 1, count), then 14 bytes an entry.
GroupIcon parseGroupIcon(uint32_t id, const std::string& data)
{
    // The copy gives the Reader a vector to refer to, and offsets then count from the start of the
    // group.
    std::vector<uint8_t> bytes(data.begin(), data.end());
    Reader r(bytes);
    if (r.at<uint16_t>(2) != 1)
        throw std::runtime_error("group icon of another type than icons");
    GroupIcon group{id, {}};
    for (size_t i = 0, count = r.at<uint16_t>(4); i < count; ++i) {
        size_t e = 6 + i * 14;
        // A byte cannot hold 256, so the format writes it as 0.
        auto side = [](uint8_t b) { return b == 0 ? 256 : int(b); };
        group.entries.push_back({side(r.at<uint8_t>(e)), side(r.at<uint8_t>(e + 1)),
            r.at<uint16_t>(e + 6), r.at<uint32_t>(e + 8), r.at<uint16_t>(e + 12)});
    }
    return group;
}

}  // namespace

PeImage readPeImage(const std::vector<uint8_t>& bytes)
{
    Reader r(bytes);
    if (r.at<uint16_t>(0) != 0x5A4D)
        throw std::runtime_error("no MZ header");
    // The header's place is read from the file; a value past the end makes the next read throw.
    size_t pe = r.at<uint32_t>(0x3C);
    if (r.at<uint32_t>(pe) != 0x00004550)
        throw std::runtime_error("no PE signature");

    PeImage image;
    size_t coff = pe + 4;
    image.machine = r.at<uint16_t>(coff);
    uint16_t sectionCount = r.at<uint16_t>(coff + 2);
    uint16_t optionalSize = r.at<uint16_t>(coff + 16);
    size_t optional = coff + 20;
    image.optionalHeaderMagic = r.at<uint16_t>(optional);
    // The directory offsets used below, 92 and 96, hold for PE32 only, so other kinds must stop
    // here.
    if (image.optionalHeaderMagic != 0x10B)
        throw std::runtime_error("not a PE32 optional header");
    image.subsystem = r.at<uint16_t>(optional + 68);
    image.dllCharacteristics = r.at<uint16_t>(optional + 70);
    uint32_t directoryCount = r.at<uint32_t>(optional + 92);

    // The section table follows the optional header, whose length the file states.
    size_t sections = optional + optionalSize;
    for (uint16_t i = 0; i < sectionCount; ++i) {
        size_t s = sections + size_t(i) * 40;
        // The file stores each size before its address or offset, so the reads are swapped to fit
        // the field order of Section.
        r.addSection({r.at<uint32_t>(s + 12), r.at<uint32_t>(s + 8), r.at<uint32_t>(s + 20),
            r.at<uint32_t>(s + 16)});
    }

    // A file may have fewer directories than the format allows. With a count of 2, index 10 gives
    // 0, the same as an empty directory, and is skipped.
    auto directoryRva = [&](unsigned index) -> uint32_t {
        return index < directoryCount ? r.at<uint32_t>(optional + 96 + size_t(index) * 8) : 0;
    };
    auto directorySize = [&](unsigned index) -> uint32_t {
        return index < directoryCount ? r.at<uint32_t>(optional + 100 + size_t(index) * 8) : 0;
    };
    if (uint32_t rva = directoryRva(IMPORT_DIRECTORY))
        readImports(r, rva, image);
    if (uint32_t rva = directoryRva(RESOURCE_DIRECTORY)) {
        for (const Resource& resource : readResources(r, rva)) {
            if (resource.type == RT_MANIFEST_TYPE) {
                image.manifests.push_back({resource.id, resource.language, resource.data});
            } else if (resource.type == RT_VERSION_TYPE) {
                VersionResource version = parseVersionResource(resource.data);
                // The ID and language come from the resource tree, not from the version data, so
                // they are filled in after parsing.
                version.id = resource.id;
                version.language = resource.language;
                image.versions.push_back(version);
            } else if (resource.type == RT_GROUP_ICON_TYPE) {
                image.groupIcons.push_back(parseGroupIcon(resource.id, resource.data));
            } else if (resource.type == RT_ICON_TYPE) {
                // Keyed by ID alone: the same ID in a second language replaces the first.
                image.icons[resource.id] = resource.data;
            }
        }
    }
    if (uint32_t rva = directoryRva(LOAD_CONFIG_DIRECTORY)) {
        uint32_t size = directorySize(LOAD_CONFIG_DIRECTORY);
        // The size is the directory's own claim; bytes() throws if it runs past the end of the
        // file.
        image.loadConfiguration = {rva, size, r.bytes(r.fileOffset(rva), size)};
    }
    return image;
}
