// The build knows what the resources are made of: in a copy of the source
// tree, editing the manifest or the project's version and building again
// gives an executable that carries the edit.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>

#include "child_process.h"
#include "pe_image.h"
#include "scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string readText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeText(const fs::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// The source tree without its build folders, configured with the windows
// preset in a scratch folder of its own.
class CopiedTree : public ::testing::Test {
protected:
    void SetUp() override
    {
        source = scratch / "source";
        fs::create_directory(source);
        for (const fs::directory_entry& e : fs::directory_iterator(QUORVELL_SOURCE_DIR)) {
            std::string name = e.path().filename();
            if (name != "build" && name != ".git")
                fs::copy(e.path(), source / name, fs::copy_options::recursive);
        }
        // The icon the windows tree made, rather than the icon maker built
        // again with the host's compiler: the icon is not what this checks.
        RunResult configure = command({"cmake", "-S", source, "--preset", "windows",
            "-DQUORVELL_ICON_DIR=" QUORVELL_WINDOWS_BUILD_DIR "/icon"});
        ASSERT_EQ(configure.exitCode, 0) << configure.output;
    }

    RunResult command(const std::vector<std::string>& argv)
    {
        return runCommand(argv, {}, 2min, scratch / ("command-" + std::to_string(++commands)));
    }

    // Builds the program and reads back its image.
    PeImage build()
    {
        RunResult built
            = command({"cmake", "--build", source / "build/windows", "--target", "quorvell"});
        EXPECT_EQ(built.exitCode, 0) << built.output;
        std::string bytes = readText(source / "build/windows/app/quorvell.exe");
        return readPeImage(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    }

    ScratchFolder folder{"rebuild"};
    const fs::path scratch = folder.path();
    fs::path source;
    int commands = 0;
};

TEST_F(CopiedTree, EditedManifestOrVersionRebuildsTheProgram)
{
    PeImage first = build();
    ASSERT_EQ(first.manifests.size(), 1u);
    ASSERT_EQ(first.versions.size(), 1u);

    const fs::path manifest = source / "app/quorvell.manifest";
    std::string edited = readText(manifest);
    size_t end = edited.rfind("</assembly>");
    ASSERT_NE(end, std::string::npos);
    edited.insert(end, "  <!-- edited -->\n");
    writeText(manifest, edited);
    {
        SCOPED_TRACE("after editing the manifest");
        PeImage image = build();
        ASSERT_EQ(image.manifests.size(), 1u);
        EXPECT_EQ(image.manifests[0].text, edited);
    }

    const fs::path lists = source / "CMakeLists.txt";
    std::string text = readText(lists);
    std::regex version(R"(project\(Quorvell VERSION [0-9.]+)");
    ASSERT_TRUE(std::regex_search(text, version)) << "no version in " << lists;
    writeText(lists, std::regex_replace(text, version, "project(Quorvell VERSION 7.8.9"));
    {
        SCOPED_TRACE("after changing the version");
        PeImage image = build();
        ASSERT_EQ(image.versions.size(), 1u);
        EXPECT_EQ(image.versions[0].fileVersion, (std::array<uint16_t, 4>{7, 8, 9, 0}));
        ASSERT_EQ(image.versions[0].stringTables.size(), 1u);
        EXPECT_EQ(image.versions[0].stringTables.begin()->second.at("FileVersion"), "7.8.9");
        EXPECT_EQ(image.manifests.at(0).text, edited);
    }
}

}  // namespace
