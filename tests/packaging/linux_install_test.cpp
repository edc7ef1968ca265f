// What `cmake --install` and the Debian package put on a machine: the
// program, its menu entry, its icon in the hicolor sizes, its manual page and
// its licence, and nothing else.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <set>

#include "child_process.h"
#include "image.h"
#include "scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Both the expected file list and the loop that decodes the icons read these sizes, so a size
// added here is required and checked at once.
const int ICON_SIZES[] = {16, 32, 48, 256};

// The files every install holds, below its prefix; a package has the
// licence as copyright, with Debian's changelog beside it.
std::set<std::string> commonFiles()
{
    std::set<std::string> files{
        "bin/quorvell", "share/applications/quorvell.desktop", "share/man/man1/quorvell.1.gz"};
    for (int size : ICON_SIZES) {
        std::string side = std::to_string(size);
        files.insert("share/icons/hicolor/" + side + "x" + side + "/apps/quorvell.png");
    }
    return files;
}

// Paths come back relative to root, so sets from different places compare directly. Directories
// are left out, and an empty one goes unnoticed. A root that does not exist makes the iterator
// throw, which fails the test.
std::set<std::string> filesBelow(const fs::path& root)
{
    std::set<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (!entry.is_directory())
            files.insert(fs::relative(entry.path(), root).string());
    return files;
}

class LinuxInstall : public ::testing::Test {
protected:
    RunResult run(const std::vector<std::string>& argv)
    {
        // The counter gives each command its own path, command-1, command-2 and so on, so two
        // commands in one test do not share a file.
        return runCommand(argv, {}, 90s, folder.path() + "/command-" + std::to_string(++commands));
    }

    ScratchFolder folder{"install"};
    int commands = 0;
};

TEST_F(LinuxInstall, InstallsTheProgramItsMenuEntryIconsManualAndLicence)
{
    // The spaces check that the prefix survives as a single argument and a single path.
    fs::path prefix = folder.path() + "/prefix with spaces";
    RunResult install = run({"cmake", "--install", QUORVELL_BUILD_DIR, "--prefix", prefix});
    ASSERT_EQ(install.exitCode, 0) << install.output;

    std::set<std::string> expected = commonFiles();
    expected.insert("share/doc/quorvell/LICENSE");
    // Comparing whole sets catches a stray file as well as a missing one.
    EXPECT_EQ(filesBelow(prefix), expected);

    RunResult version = run({prefix / "bin/quorvell", "--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.output, std::string("quorvell ") + QUORVELL_VERSION + "\n");

    RunResult validate
        = run({"desktop-file-validate", prefix / "share/applications/quorvell.desktop"});
    EXPECT_EQ(validate.exitCode, 0) << validate.output;
    // The validator can exit with 0 and still print hints, so its output has to be empty too.
    EXPECT_EQ(validate.output, "") << "hints or warnings";
    std::string entry = readFile(prefix / "share/applications/quorvell.desktop");
    // The newlines on both sides demand the whole line: Exec with a full path or an extra argument
    // would not match.
    EXPECT_NE(entry.find("\nExec=quorvell\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("\nIcon=quorvell\n"), std::string::npos) << entry;

    for (int size : ICON_SIZES) {
        std::string side = std::to_string(size);
        SCOPED_TRACE(side + " px");
        auto icon
            = readPng(prefix / ("share/icons/hicolor/" + side + "x" + side + "/apps/quorvell.png"));
        // This has to stop the test, since the lines below dereference icon.
        ASSERT_TRUE(icon) << "does not decode as PNG";
        EXPECT_EQ(icon->width, size);
        EXPECT_EQ(icon->height, size);
        EXPECT_EQ(triangleIconProblem(*icon), "");
    }

    // With -dc gzip writes the text to its output and leaves the installed file as it was.
    RunResult manual = run({"gzip", "-dc", prefix / "share/man/man1/quorvell.1.gz"});
    EXPECT_NE(manual.output.find("\n.SH NAME\nquorvell \\- a triangle spinning in a window\n"),
        std::string::npos)
        << manual.output;
}

// The package's fields as dpkg-deb --info gives them ("Name: value" lines).
std::string field(const std::string& info, const std::string& name)
{
    // The pattern wants one space before the name and takes the value up to the line's end.
    // "Version" therefore does not match inside a longer field name. Group 1 is the line start, so
    // the value is group 2; an absent field gives "".
    std::smatch match;
    std::regex line("(^|\n) " + name + ": ([^\n]*)");
    return std::regex_search(info, match, line) ? match[2].str() : "";
}

TEST_F(LinuxInstall, MakesADebianPackageThatDependsOnSdlAndPassesLintian)
{
    // -B puts the package in the scratch folder, where the path built below looks for it.
    RunResult pack = run({"cpack", "--config",
        std::string(QUORVELL_BUILD_DIR) + "/CPackConfig.cmake", "-B", folder.path()});
    ASSERT_EQ(pack.exitCode, 0) << pack.output;
    RunResult architecture = run({"dpkg", "--print-architecture"});
    ASSERT_EQ(architecture.exitCode, 0);
    // Version 1.2.3 on amd64 would give quorvell_1.2.3_amd64.deb.
    std::string deb = folder.path() + "/quorvell_" + QUORVELL_VERSION + "_"
        + linesOf(architecture.output).at(0) + ".deb";
    ASSERT_TRUE(fs::exists(deb)) << pack.output;

    RunResult info = run({"dpkg-deb", "--info", deb});
    ASSERT_EQ(info.exitCode, 0) << info.output;
    EXPECT_EQ(field(info.output, "Package"), "quorvell");
    EXPECT_EQ(field(info.output, "Version"), QUORVELL_VERSION);
    EXPECT_EQ(field(info.output, "Section"), "graphics");
    // The name must be a whole entry of the list: in "libc6, libsdl2-2.0-0 (>= 2.0)" it follows ",
    // " and ends at the space.
    EXPECT_TRUE(std::regex_search(
        field(info.output, "Depends"), std::regex("(^|, )libsdl2-2\\.0-0( |,|$)")))
        << info.output;

    // "-rw-r--r-- root/root 439 2026-12-19 07:56 ./usr/share/...": every
    // file is root's, under /usr.
    RunResult contents = run({"dpkg-deb", "--contents", deb});
    ASSERT_EQ(contents.exitCode, 0) << contents.output;
    std::set<std::string> files;
    for (const std::string& line : linesOf(contents.output)) {
        std::smatch match;
        ASSERT_TRUE(std::regex_match(line, match, std::regex("(\\S+) (\\S+) .* \\./(\\S*)")))
            << line;
        EXPECT_EQ(match[2].str(), "root/root") << line;
        // A leading '-' marks a regular file. Directories and links have their owner checked above
        // but are not collected.
        if (match[1].str()[0] == '-')
            files.insert(match[3].str());
    }
    std::set<std::string> expected;
    for (const std::string& file : commonFiles())
        expected.insert("usr/" + file);
    expected.insert("usr/share/doc/quorvell/copyright");
    expected.insert("usr/share/doc/quorvell/changelog.gz");
    EXPECT_EQ(files, expected);

    // Lintian's errors fail the package; its warnings are for a person to read.
    RunResult lintian = run({"lintian", "--no-tag-display-limit", deb});
    for (const std::string& line : linesOf(lintian.output))
        EXPECT_NE(line.rfind("E: ", 0), 0u) << line;
    // A nonzero exit with an "E: " line was reported by the loop above; without one, lintian
    // itself failed.
    EXPECT_TRUE(lintian.exitCode == 0 || lintian.output.find("E: ") != std::string::npos)
        << "lintian did not run: " << lintian.output;
}

}  // namespace
