// The Windows download as CPack makes it: exactly the program that was
// built, its licence and a README for Windows users, at the top of the zip.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "scratch_folder.h"
#include "zip_archive.h"

namespace {

std::string readBytes(const std::string& path)
{
    // Binary mode keeps CR and LF as stored. A file that cannot be opened gives an empty string,
    // not an error.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Reads the zip once for the whole suite; the tests share the entries and only look at them.
class DownloadZip : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(std::filesystem::exists(QUORVELL_DOWNLOAD))
            << QUORVELL_DOWNLOAD << " is missing: make it with cpack --preset windows";
        entries = new std::vector<ZipEntry>(readZip(QUORVELL_DOWNLOAD));
    }
    static void TearDownTestSuite()
    {
        delete entries;
        entries = nullptr;
    }

    static const std::string& entry(const std::string& name)
    {
        for (const ZipEntry& e : *entries)
            if (e.name == name)
                return e.data;
        // A missing name fails the test but does not stop it. The static empty string keeps the
        // returned reference valid after the call.
        ADD_FAILURE() << "no " << name << " in the zip";
        static const std::string none;
        return none;
    }

    static std::vector<ZipEntry>* entries;
};

std::vector<ZipEntry>* DownloadZip::entries = nullptr;

TEST_F(DownloadZip, HoldsExactlyTheProgramItsLicenceAndItsReadme)
{
    // A multiset, so that a name packed twice fails too.
    std::multiset<std::string> names;
    for (const ZipEntry& e : *entries)
        names.insert(e.name);
    EXPECT_EQ(names, (std::multiset<std::string>{"LICENSE", "README.txt", "quorvell.exe"}));
}

TEST_F(DownloadZip, CarriesTheBuiltProgramAndTheLicenceUnchanged)
{
    std::string built = readBytes(QUORVELL_EXE);
    // Without this, an unreadable program would compare equal to an empty entry.
    ASSERT_FALSE(built.empty()) << "cannot read " << QUORVELL_EXE;
    // Compared inside EXPECT_TRUE so that a mismatch does not print two whole executables.
    EXPECT_TRUE(entry("quorvell.exe") == built) << "the zip's quorvell.exe is not " << QUORVELL_EXE
                                                << " (was the zip made before the build?)";
    EXPECT_TRUE(entry("LICENSE") == readBytes(QUORVELL_LICENSE));
}

TEST_F(DownloadZip, ReadmeNamesTheVersionAndTheRuntimeInWindowsLines)
{
    const std::string& readme = entry("README.txt");
    EXPECT_NE(readme.find("Quorvell " QUORVELL_VERSION), std::string::npos);
    EXPECT_NE(readme.find("d3dx9_41.dll"), std::string::npos);
    // The loop below checks nothing when there is no line feed, so one must exist first.
    ASSERT_NE(readme.find('\n'), std::string::npos);
    for (size_t i = readme.find('\n'); i != std::string::npos; i = readme.find('\n', i + 1))
        ASSERT_TRUE(i > 0 && readme[i - 1] == '\r') << "a line ending without CR at byte " << i;
}

// Unpacking never writes outside the folder it is given.
TEST(UnpackZip, RefusesEntriesOutsideTheFolder)
{
    // The target lies one level inside the scratch folder, so an entry that climbs out by one
    // level lands where the last check can see it.
    ScratchFolder scratch("unpack");
    const std::string folder = scratch.path() + "/inside";
    for (const char* name : {"../outside", "a/../../outside", "/tmp/outside", ""}) {
        SCOPED_TRACE(name);
        EXPECT_THROW(unpackZip({{name, "x"}}, folder), std::runtime_error);
    }
    // A ".." that stays inside is allowed: "a/../b c" comes out as "b c". The name also has a
    // space and a two-byte UTF-8 letter.
    unpackZip({{"a/", ""}, {"a/../b c/d\xC3\xAB", "x"}}, folder);
    EXPECT_EQ(readBytes(folder + "/b c/d\xC3\xAB"), "x");
    EXPECT_TRUE(std::filesystem::is_directory(folder + "/a"));
    EXPECT_FALSE(std::filesystem::exists(scratch.path() + "/outside"));
}

}  // namespace
