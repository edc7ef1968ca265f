// What the linker made of quorvell.exe: a 32-bit GUI program that runs on a
// plain Windows, with exactly the manifest it asks for and the project's
// version information.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>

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
    const Case cases[] = {
        {"empty", {}},
        {"no MZ", {'Z', 'M', 0, 0}},
        {"header only", std::vector<uint8_t>(program.begin(), program.begin() + 0x40)},
        {"PE offset past the end", farHeader},
        {"bad signature", badSignature},
        {"cut after the headers", std::vector<uint8_t>(program.begin(), program.begin() + 0x200)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(readPeImage(c.bytes), std::runtime_error);
    }
}

}  // namespace
