// What the linker made of quorvell.exe: a 32-bit GUI program that runs on a
// plain Windows, with exactly the manifest it asks for, the project's
// version information, and its imports taken from System32 only.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>

#include "icon_image.h"
#include "pe_image.h"

namespace {

std::vector<uint8_t> readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::string lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

class ProgramImage : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        std::vector<uint8_t> bytes = readBytes(QUORVELL_EXE);
        ASSERT_FALSE(bytes.empty()) << "cannot read " << QUORVELL_EXE;
        image = new PeImage(readPeImage(bytes));
    }
    static void TearDownTestSuite()
    {
        delete image;
        image = nullptr;
    }
    static PeImage* image;
};

PeImage* ProgramImage::image = nullptr;

TEST_F(ProgramImage, IsA32BitWindowsGuiProgram)
{
    EXPECT_EQ(image->machine, 0x014C);  // i386
    EXPECT_EQ(image->optionalHeaderMagic, 0x010B);  // PE32
    EXPECT_EQ(image->subsystem, 2);  // Windows GUI, no console
}

TEST_F(ProgramImage, HasAddressRandomisationAndNoExecuteData)
{
    EXPECT_TRUE(image->dllCharacteristics & 0x0040) << "DYNAMIC_BASE missing";
    EXPECT_TRUE(image->dllCharacteristics & 0x0100) << "NX_COMPAT missing";
}

TEST_F(ProgramImage, ImportsOnlySystemDlls)
{
    std::multiset<std::string> imported;
    for (const std::string& dll : image->importedDlls)
        imported.insert(lower(dll));
    std::multiset<std::string> expected{
        "kernel32.dll", "user32.dll", "d3d9.dll", "d3dx9_41.dll", "msvcrt.dll"};
    EXPECT_EQ(imported, expected);
}

// Every executable the Windows build makes links the compiler's runtime
// support statically (-static, -static-libgcc, -static-libstdc++): none
// imports a MinGW DLL that a Windows machine, or a Wine prefix, lacks.
// quorvell.exe is among them, though its plain Win32 code needs nothing of
// libstdc++ today; the programs the tests run under Wine do.
TEST(WindowsExecutables, ImportNoRuntimeDll)
{
    const std::set<std::string> system{
        "kernel32.dll", "user32.dll", "msvcrt.dll", "d3d9.dll", "d3dx9_41.dll"};
    std::string all = WINDOWS_EXECUTABLES;
    size_t checked = 0;
    for (size_t from = 0; from <= all.size();) {
        size_t to = std::min(all.find('|', from), all.size());
        std::string path = all.substr(from, to - from);
        from = to + 1;
        SCOPED_TRACE(path);
        std::vector<uint8_t> bytes = readBytes(path);
        ASSERT_FALSE(bytes.empty()) << "cannot read it";
        for (const std::string& dll : readPeImage(bytes).importedDlls)
            EXPECT_TRUE(system.count(lower(dll))) << "imports " << dll;
        ++checked;
    }
    EXPECT_EQ(checked, 5u);
}

TEST_F(ProgramImage, CarriesOneManifestAskingOnlyToRunAsInvoker)
{
    ASSERT_EQ(image->manifests.size(), 1u);
    const ManifestResource& manifest = image->manifests[0];
    EXPECT_EQ(manifest.id, 1u);

    const std::string& xml = manifest.text;
    std::smatch level;
    ASSERT_TRUE(
        std::regex_search(xml, level, std::regex(R"(<requestedExecutionLevel\s+([^>]*)/>)")));
    EXPECT_TRUE(std::regex_search(level[1].str(), std::regex(R"(level\s*=\s*"asInvoker")")));
    EXPECT_TRUE(std::regex_search(level[1].str(), std::regex(R"(uiAccess\s*=\s*"false")")));

    std::set<std::string> elements;
    std::regex element(R"(<([A-Za-z][\w:.]*))");
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), element);
         it != std::sregex_iterator(); ++it)
        elements.insert((*it)[1]);
    std::set<std::string> expected{
        "assembly", "trustInfo", "security", "requestedPrivileges", "requestedExecutionLevel"};
    EXPECT_EQ(elements, expected) << xml;
}

template <typename T> T littleEndianAt(const std::string& bytes, size_t offset)
{
    T value{};
    if (offset + sizeof(T) <= bytes.size())
        std::memcpy(&value, bytes.data() + offset, sizeof(T));
    return value;
}

// Windows 10 and later resolve an executable's static imports with its
// DependentLoadFlags: LOAD_LIBRARY_SEARCH_SYSTEM32 keeps a d3d9.dll or
// d3dx9_41.dll left beside the program (in a download folder) from being
// loaded in place of the system's. The structure claims nothing else: no
// SafeSEH table, no security cookie, no guard flags.
TEST_F(ProgramImage, LoadsItsImportsFromSystem32Only)
{
    ASSERT_TRUE(image->loadConfiguration) << "no load configuration directory";
    const LoadConfiguration& config = *image->loadConfiguration;
    const std::string& bytes = config.bytes;
    // The 32-bit structure through SEHandlerCount; the loader reads its
    // version from the Size it starts with.
    const size_t sizeOffset = 0, flagsOffset = 54, layoutSize = 72;
    EXPECT_EQ(config.directorySize, layoutSize);
    EXPECT_EQ(littleEndianAt<uint32_t>(bytes, sizeOffset), config.directorySize);
    EXPECT_EQ(
        littleEndianAt<uint16_t>(bytes, flagsOffset), 0x0800);  // LOAD_LIBRARY_SEARCH_SYSTEM32

    for (size_t i = 0; i < bytes.size(); ++i) {
        bool ours = i < sizeOffset + 4 || (i >= flagsOffset && i < flagsOffset + 2);
        if (!ours && bytes[i] != 0) {
            ADD_FAILURE() << "byte " << i << " of the load configuration is "
                          << int(uint8_t(bytes[i])) << ", expected 0";
            break;
        }
    }
}

std::string copyrightLine(const std::string& licensePath)
{
    std::ifstream in(licensePath);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("Copyright", 0) == 0)
            return line;
    return "";
}

TEST_F(ProgramImage, CarriesTheProjectVersionAndItsDetails)
{
    ASSERT_EQ(image->versions.size(), 1u);
    const VersionResource& version = image->versions[0];
    EXPECT_EQ(version.id, 1u);
    const std::array<uint16_t, 4> expected{
        QUORVELL_VERSION_MAJOR, QUORVELL_VERSION_MINOR, QUORVELL_VERSION_PATCH, 0};
    EXPECT_EQ(version.fileVersion, expected);
    EXPECT_EQ(version.productVersion, expected);
    EXPECT_EQ(version.fileOs, 0x00040004u);  // VOS_NT_WINDOWS32
    EXPECT_EQ(version.fileType, 1u);  // VFT_APP

    // One table, U.S. English in Unicode, and the translation that names it.
    using Translation = std::pair<uint16_t, uint16_t>;
    EXPECT_EQ(version.translations, (std::vector<Translation>{{0x0409, 1200}}));
    ASSERT_EQ(version.stringTables.size(), 1u);
    EXPECT_EQ(version.stringTables.begin()->first, "040904b0");

    const std::string copyright = copyrightLine(QUORVELL_LICENSE);
    ASSERT_NE(copyright, "") << "no copyright line in " << QUORVELL_LICENSE;
    const std::map<std::string, std::string> strings{
        {"FileDescription", "D3D9 Quorvell"},
        {"FileVersion", QUORVELL_VERSION},
        {"InternalName", "quorvell"},
        {"LegalCopyright", copyright},
        {"OriginalFilename", "quorvell.exe"},
        {"ProductName", "Quorvell"},
        {"ProductVersion", QUORVELL_VERSION},
    };
    EXPECT_EQ(version.stringTables.begin()->second, strings);
}

// Explorer shows the first group icon as the executable's: the program's
// own picture in the four sizes, each image there and decoding to its size.
TEST_F(ProgramImage, CarriesTheProgramsIconInFourSizes)
{
    ASSERT_EQ(image->groupIcons.size(), 1u);
    const GroupIcon& group = image->groupIcons[0];
    EXPECT_EQ(group.id, 1u);
    std::vector<int> sizes;
    for (const GroupIconEntry& entry : group.entries) {
        SCOPED_TRACE(std::to_string(entry.width) + " px");
        sizes.push_back(entry.width);
        EXPECT_EQ(entry.height, entry.width);
        EXPECT_EQ(entry.bitCount, 32);
        auto icon = image->icons.find(entry.iconId);
        ASSERT_NE(icon, image->icons.end()) << "no icon image " << entry.iconId;
        EXPECT_EQ(icon->second.size(), entry.bytes);
        std::optional<Image> picture = decodeIconImage(icon->second);
        ASSERT_TRUE(picture) << "the image does not decode";
        EXPECT_EQ(picture->width, entry.width);
        EXPECT_EQ(picture->height, entry.width);
        EXPECT_EQ(triangleIconProblem(*picture), "");
    }
    EXPECT_EQ(sizes, (std::vector<int>{16, 32, 48, 256}));
    EXPECT_EQ(image->icons.size(), group.entries.size());
}

// The reader must refuse what is not a PE image rather than read past it.
TEST(PeReader, RefusesMalformedImages)
{
    std::vector<uint8_t> program = readBytes(QUORVELL_EXE);
    ASSERT_GT(program.size(), 0x400u);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    std::vector<uint8_t> badSignature = program;
    badSignature[program[0x3C]] = 'X';
    std::vector<uint8_t> farHeader(program.begin(), program.begin() + 0x40);
    farHeader[0x3C] = 0xFF;
    farHeader[0x3F] = 0x7F;
    // Data directory entries (RVA, size) of the PE32 optional header.
    uint32_t pe;
    std::memcpy(&pe, &program[0x3C], 4);
    auto directoryEntry = [&](unsigned index) { return pe + 4 + 20 + 96 + size_t(index) * 8; };
    uint32_t importRva;  // an address inside a section
    std::memcpy(&importRva, &program.at(directoryEntry(1)), 4);
    auto withLoadConfiguration = [&](uint32_t rva, uint32_t size) {
        std::vector<uint8_t> bytes = program;
        std::memcpy(&bytes.at(directoryEntry(10)), &rva, 4);
        std::memcpy(&bytes.at(directoryEntry(10) + 4), &size, 4);
        return bytes;
    };
    const Case cases[] = {
        {"empty", {}},
        {"no MZ", {'Z', 'M', 0, 0}},
        {"header only", std::vector<uint8_t>(program.begin(), program.begin() + 0x40)},
        {"PE offset past the end", farHeader},
        {"bad signature", badSignature},
        {"cut after the headers", std::vector<uint8_t>(program.begin(), program.begin() + 0x200)},
        {"load configuration outside every section", withLoadConfiguration(0x7FFFFFF0, 72)},
        {"load configuration past the end of the file",
            withLoadConfiguration(importRva, 0x7FFFFFFF)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(readPeImage(c.bytes), std::runtime_error);
    }
}

}  // namespace
