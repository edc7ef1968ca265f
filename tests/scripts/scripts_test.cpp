// The run, test and download scripts as a person meets them: what they take, what they
// refuse, what they hand to the tools, how they sum up and how they stop.
// Each case runs a copy of scripts/ with cmake, ctest, cpack, dpkg-query,
// dpkg, apt-get, sudo, wine and wineserver replaced by the fakes in fakes/
// (first on PATH), which record their calls and answer as the real tools do,
// so no case builds, installs or runs anything.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "child_process.h"
#include "scratch_folder.h"
#include "xvfb_server.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// This limits both the wait for a script to end and the loops that poll for something it should do
// meanwhile.
constexpr auto RUN_TIMEOUT = 20s;

// A display number with no X server behind it, neither a socket file nor an
// abstract socket.
std::string displayWithNoServer()
{
    // Linux lists abstract sockets here with a leading '@'; they have no file, so looking in /tmp
    // alone would miss them.
    std::ifstream unixSockets("/proc/net/unix");
    std::string listed((std::istreambuf_iterator<char>(unixSockets)), {});
    for (int n = 900;; ++n) {
        std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
        // The name must be followed by a newline or a space, so that a server on X9001 does not
        // make X900 look taken. The number is only found free, not reserved.
        if (!fs::exists(socket) && listed.find("@" + socket + "\n") == std::string::npos
            && listed.find("@" + socket + " ") == std::string::npos)
            return ":" + std::to_string(n);
    }
}

// Where a case's copy of the scripts runs, and what it printed and called.
class ScriptTree {
public:
    // Each tree is a fresh scratch folder, so the calls and the output of one case cannot leak
    // into another. The options set up here apply to the scripts that start() launches later.
    ScriptTree()
        : folder_("scripts")
    {
        fs::copy(QUORVELL_SOURCE_DIR "/scripts", folder_.path() + "/scripts",
            fs::copy_options::recursive);
        // The folder must exist before the copy below: fs::copy puts a file inside an existing
        // directory, but would otherwise create a file named tests.
        fs::create_directories(folder_.path() + "/tests");
        fs::copy(QUORVELL_SOURCE_DIR "/tests/clear_scratch.cmake", folder_.path() + "/tests");
        // These are cleared so that the developer's own shell cannot change a result. A case that
        // needs one of them sets it in options().environment, and relies on that value winning
        // over this list.
        options_.unset = {"DISPLAY", "WAYLAND_DISPLAY", "FAKE_FAIL_BUILD", "FAKE_FAIL_TESTS",
            "FAKE_NO_TESTS", "FAKE_HANG", "FAKE_MACHINE", "FAKE_MISSING", "FAKE_DPKG_ARCH",
            "FAKE_FOREIGN_ARCHES"};
        options_.environment = {
            {"PATH", std::string(FAKES_DIR) + ":/usr/bin:/bin"},
            {"FAKE_CALLS", path("calls")},
            {"FAKE_HANG_PID", path("hang.pid")},
        };
        // The two streams go to separate files, so a case can check each alone and can read them
        // while the script is still running.
        options_.outputPath = path("stdout");
        options_.errorPath = path("stderr");
    }

    std::string path(const std::string& name) const { return folder_.path() + "/" + name; }
    // Changes made through this reference count only before start(), which hands the options to
    // the new process.
    ProcessOptions& options() { return options_; }
    // Returns at once with the process running; the caller waits for it. Declare the tree before
    // the process, as the tests do, so that the process object is destroyed before the folder it
    // works in.
    std::unique_ptr<ChildProcess> start(const std::string& script, std::vector<std::string> args)
    {
        args.insert(args.begin(), path("scripts/" + script));
        return std::make_unique<ChildProcess>(args, options_);
    }
    std::string out() const { return readFile(path("stdout")); }
    std::string err() const { return readFile(path("stderr")); }
    // No file means that no fake has recorded a call, which reads as an empty text rather than a
    // failure.
    std::string calls() const { return fs::exists(path("calls")) ? readFile(path("calls")) : ""; }

private:
    // The constructor builds its paths from this folder, so it has to be initialised first in the
    // list.
    ScratchFolder folder_;
    ProcessOptions options_;
};

// One run of one script and what is expected of it. An empty pattern list checks nothing, so a
// case that wants silence has to say so with ANY_CALL in callsLack or with quietStderr.
struct ScriptCase {
    // Becomes part of the test's name, so it must be unique in the table and hold only letters,
    // digits and underscores.
    const char* name;
    const char* script;
    std::vector<std::string> args;
    std::map<std::string, std::string> environment;
    int exitCode;
    // Regular expressions, each to be found (or not) in what it names.
    std::vector<std::string> stdoutHas;
    std::vector<std::string> stderrHas;
    std::vector<std::string> callsHave;
    std::vector<std::string> callsLack;
    bool quietStderr = false;  // nothing at all on stderr
};

// GoogleTest prints a parameter through this operator when a case fails; without it the struct
// would show as raw bytes.
std::ostream& operator<<(std::ostream& out, const ScriptCase& row)
{
    return out << row.name;
}

// The dot matches any character but a line end, so in callsLack one recorded call is enough to
// fail the case.
const std::vector<std::string> ANY_CALL = {"."};
const char* TEST_USAGE = "usage: scripts/test\\.sh \\[ctest selection\\.\\.\\.\\]";
const char* RUN_USAGE = "usage: scripts/run\\.sh \\[--wine \\| --dxvk \\| --web\\]";
// The newline right after the script's name pins down that the usage line offers no options.
const char* DOWNLOAD_USAGE = "usage: scripts/download\\.sh\n";

// The rows follow the field order of ScriptCase: name, script, arguments, environment, exit code,
// then the patterns for stdout, stderr, calls wanted and calls forbidden. In the patterns ^ and $
// stand for the ends of the whole text and \n for line ends within it. Dots, brackets and bars
// that are meant literally need a double backslash. A row that refuses its arguments expects exit
// code 2, and one that fails later expects 1.
const ScriptCase SCRIPT_CASES[] = {
    {"test_help_says_what_it_runs_and_runs_nothing", "test.sh", {"--help"}, {}, 0,
        {TEST_USAGE, "\\[1/5\\] build", "\\[4/5\\] arm64", "\\[5/5\\] fuzz", "[0-9]+ minutes",
            "-LE long"},
        {}, {}, ANY_CALL, true},
    {"test_h_is_help", "test.sh", {"-h"}, {}, 0, {TEST_USAGE}, {}, {}, ANY_CALL, true},
    {"test_refuses_an_unknown_option_before_building", "test.sh", {"-R", "Picture", "--bogus"}, {},
        2, {}, {"^test: unknown option '--bogus'\n", TEST_USAGE}, {}, ANY_CALL},
    {"test_refuses_a_ctest_option_that_selects_nothing", "test.sh", {"-j", "4"}, {}, 2, {},
        {"^test: unknown option '-j'\n", TEST_USAGE}, {}, ANY_CALL},
    {"test_refuses_a_bare_word", "test.sh", {"Picture"}, {}, 2, {},
        {"^test: unexpected argument 'Picture'\n", TEST_USAGE}, {}, ANY_CALL},
    {"test_refuses_a_selection_without_its_value", "test.sh", {"-L", "host", "-R"}, {}, 2, {},
        {"^test: option '-R' needs a value\n"}, {}, ANY_CALL},
    {"test_announces_each_stage_and_sums_up", "test.sh", {}, {}, 0,
        {"\\[1/5\\] build: ", "\\[1/5\\] build passed in [0-9]+s", "\\[2/5\\] asan: ",
            "\\[3/5\\] host: ", "\\[4/5\\] arm64: ", "\\[5/5\\] fuzz: ", "\\[5/5\\] fuzz passed in",
            "\nasan +passed +2 tests, 0 failed, [0-9]+s\n",
            "\narm64 +passed +2 tests, 0 failed, [0-9]+s\n", "\nall 5 stages passed\n$"},
        {},
        {"cmake --build --preset windows\n", "cpack --preset windows\n",
            "cmake --build --preset host\n", "cmake --build --preset asan\n",
            "cmake --build --preset arm64\n", "ctest --preset asan -j [0-9]+\n",
            "ctest --preset host\n", "ctest --preset arm64 -j [0-9]+\n",
            "cmake --preset fuzz -DQUORVELL_FUZZ_SECONDS=60\n", "ctest --preset fuzz -V\n"},
        {}},
    {"test_gives_a_selection_to_both_ctest_stages_and_skips_fuzzing", "test.sh",
        {"-R", "Picture|Native Window", "-LE", "long"}, {}, 0,
        {"\\[5/5\\] fuzz: skipped, since a test selection was given",
            "\nall 4 stages run passed \\(fuzz skipped\\)\n$"},
        {},
        {"ctest --preset asan -j [0-9]+ --no-tests=ignore -R Picture\\|Native Window -LE long\n",
            "ctest --preset host --no-tests=ignore -R Picture\\|Native Window -LE long\n",
            "ctest --preset arm64 -j [0-9]+ --no-tests=ignore -R Picture\\|Native Window -LE "
            "long\n"},
        {"--preset fuzz"}},
    {"test_summary_names_every_failed_stage", "test.sh", {}, {{"FAKE_FAIL_TESTS", "asan fuzz"}}, 1,
        {"\\[2/5\\] asan failed in", "\nasan +failed +2 tests, 1 failed, [0-9]+s\n",
            "\nhost +passed +2 tests, 0 failed, [0-9]+s\n", "\nfuzz +failed ",
            "\nFAILED: asan, fuzz\n$"},
        {}, {"ctest --preset host\n", "ctest --preset fuzz -V\n"}, {}},
    {"test_runs_no_tests_after_a_failed_build", "test.sh", {}, {{"FAKE_FAIL_BUILD", "windows"}}, 1,
        {"\nbuild +failed ", "\nasan +not run", "\nFAILED: build\n$"}, {},
        {"cmake --build --preset windows\n"}, {"ctest", "cpack"}},
    {"test_fails_a_selection_that_no_stage_has", "test.sh", {"-R", "NoSuchTest"},
        {{"FAKE_NO_TESTS", "1"}}, 1, {"\nFAILED: no test matches the selection -R NoSuchTest\n$"},
        {}, {}, {}},
    {"run_help_goes_to_stdout_without_a_display", "run.sh", {"--help"}, {}, 0,
        {RUN_USAGE, "--wine ", "--dxvk ", "build/wine/prefix", "--web ", "127\\.0\\.0\\.1"}, {}, {},
        ANY_CALL, true},
    {"run_h_is_help", "run.sh", {"-h"}, {}, 0, {RUN_USAGE}, {}, {}, ANY_CALL, true},
    {"run_refuses_an_unknown_option", "run.sh", {"--bogus"}, {}, 2, {},
        {"^run: unknown option '--bogus'\n", RUN_USAGE}, {}, ANY_CALL},
    {"run_refuses_an_extra_argument", "run.sh", {"--wine", "extra"}, {}, 2, {},
        {"^run: unexpected argument 'extra'\n", RUN_USAGE}, {}, ANY_CALL},
    {"run_refuses_two_modes", "run.sh", {"--wine", "--dxvk"}, {}, 2, {},
        {"^run: unexpected argument '--dxvk'\n"}, {}, ANY_CALL},
    {"run_without_any_display_builds_nothing", "run.sh", {}, {}, 1, {},
        {"^run: no display \\(neither DISPLAY nor WAYLAND_DISPLAY is set\\)"}, {}, ANY_CALL},
    // Wine runs the 32-bit Windows build on x86 alone; the native build runs
    // anywhere (past this check it wants a display, which the case has not).
    {"run_wine_on_arm64_says_it_needs_x86", "run.sh", {"--wine"}, {{"FAKE_MACHINE", "aarch64"}}, 1,
        {},
        {"^run: --wine runs the 32-bit Windows build under Wine, which needs an x86 machine; "
         "this one is aarch64 "},
        {}, ANY_CALL},
    {"run_dxvk_on_arm64_says_it_needs_x86", "run.sh", {"--dxvk"}, {{"FAKE_MACHINE", "aarch64"}}, 1,
        {}, {"^run: --dxvk runs .* needs an x86 machine"}, {}, ANY_CALL},
    {"run_native_on_arm64_goes_on", "run.sh", {}, {{"FAKE_MACHINE", "aarch64"}}, 1, {},
        {"^run: no display"}, {}, ANY_CALL},
    // A library for two architectures must be the same version in both: the
    // missing arm64 ones are asked for with the host's, after the arm64
    // architecture is added where it is not yet.
    {"install_deps_adds_arm64_and_asks_for_each_library_with_the_hosts", "install-deps.sh",
        {"arm64"},
        {{"FAKE_MISSING", "qemu-user-static libsdl2-dev:arm64 libpng-dev:arm64"},
            {"FAKE_FOREIGN_ARCHES", "i386"}},
        0, {"install-deps: adding the arm64 architecture"}, {},
        {"dpkg --add-architecture arm64\napt-get update -q\n",
            "apt-get install -y -q qemu-user-static libsdl2-dev:arm64 libpng-dev:arm64 "
            "libsdl2-dev libpng-dev\n"},
        {}},
    {"install_deps_adds_no_architecture_twice", "install-deps.sh", {"arm64"},
        {{"FAKE_MISSING", "libgtest-dev:arm64"}}, 0, {}, {},
        {"apt-get install -y -q libgtest-dev:arm64 libgtest-dev\n"}, {"--add-architecture"}},
    {"install_deps_installs_nothing_that_is_there", "install-deps.sh", {"arm64", "tests"}, {}, 0,
        {}, {}, {}, {"apt-get"}, true},
    {"test_on_arm64_says_it_needs_x86_64", "test.sh", {}, {{"FAKE_MACHINE", "aarch64"}}, 1, {},
        {"^test: the tests need an x86-64 machine .*; this one is aarch64\n$"}, {}, ANY_CALL},
    // The page opens in the person's browser: no display is asked for. The
    // fakes build no page, so there is none to serve.
    {"run_web_builds_the_page_without_a_display", "run.sh", {"--web"}, {}, 1, {},
        {"^run: there is no page at build/web/app/quorvell\\.html\n"},
        {"cmake --preset web\n", "cmake --build --preset web\n"}, {}},
    {"download_help_says_what_it_makes_and_runs_nothing", "download.sh", {"--help"}, {}, 0,
        {DOWNLOAD_USAGE, "quorvell-<version>-win32\\.zip", "scripts/test\\.sh builds the same zip"},
        {}, {}, ANY_CALL, true},
    {"download_refuses_an_unknown_option", "download.sh", {"--bogus"}, {}, 2, {},
        {"^download: unknown option '--bogus'\n", DOWNLOAD_USAGE}, {}, ANY_CALL},
    {"download_refuses_an_argument", "download.sh", {"zip"}, {}, 2, {},
        {"^download: unexpected argument 'zip'\n"}, {}, ANY_CALL},
    {"download_builds_packs_and_says_where_the_zip_is", "download.sh", {}, {}, 0,
        {"^download: build/windows/quorvell-0\\.0\\.0-win32\\.zip \\([0-9]+ KiB\\)"}, {},
        {"^cmake --preset windows\n", "\ncmake --build --preset windows\n",
            "\ncpack --preset windows\n$"},
        {"native", "host"}, true},
    {"download_stops_at_a_failed_build", "download.sh", {}, {{"FAKE_FAIL_BUILD", "windows"}}, 1, {},
        {"FAILED: a step of the windows build"}, {"cmake --build --preset windows\n"}, {"cpack"}},
};

class Script : public ::testing::TestWithParam<ScriptCase> { };

// Each pattern is searched for on its own, so their order in the text is not checked. A missing
// one does not stop the loop, so a failure reports all that are absent.
void expectFound(
    const std::vector<std::string>& patterns, const std::string& text, const char* where)
{
    for (const std::string& pattern : patterns)
        EXPECT_TRUE(std::regex_search(text, std::regex(pattern)))
            << "no /" << pattern << "/ in " << where << ":\n"
            << text;
}

TEST_P(Script, AnswersAsItSays)
{
    const ScriptCase& row = GetParam();
    ScriptTree tree;
    // The row's variables are added to the tree's own, which keeps PATH and FAKE_CALLS in place
    // unless a row names them.
    for (const auto& [name, value] : row.environment)
        tree.options().environment[name] = value;
    auto script = tree.start(row.script, row.args);
    auto code = script->waitFor(RUN_TIMEOUT);
    // The result is empty when the time ran out, so this has to stop the test before *code is
    // read.
    ASSERT_TRUE(code) << row.script << " still running after 20 s; stdout:\n" << tree.out();
    EXPECT_EQ(*code, row.exitCode) << "stdout:\n" << tree.out() << "stderr:\n" << tree.err();
    expectFound(row.stdoutHas, tree.out(), "stdout");
    expectFound(row.stderrHas, tree.err(), "stderr");
    expectFound(row.callsHave, tree.calls(), "the tools' calls");
    for (const std::string& pattern : row.callsLack) {
        EXPECT_FALSE(std::regex_search(tree.calls(), std::regex(pattern)))
            << "/" << pattern << "/ called:\n"
            << tree.calls();
    }
    // An empty stderrHas would accept any text, so silence needs this separate check.
    if (row.quietStderr) {
        EXPECT_EQ(tree.err(), "");
    }
}

INSTANTIATE_TEST_SUITE_P(Scripts, Script, ::testing::ValuesIn(SCRIPT_CASES),
    [](const auto& info) { return std::string(info.param.name); });

// Every selection flag test.sh's help lists reaches every ctest stage as it
// was given, with its value.
struct SelectionCase {
    const char* flag;
    const char* value;  // null for a flag that takes none
};

std::ostream& operator<<(std::ostream& out, const SelectionCase& row)
{
    return out << row.flag;
}

const SelectionCase SELECTIONS[] = {
    {"-R", "Picture"},
    {"--tests-regex", "Picture"},
    {"-E", "Wine"},
    {"--exclude-regex", "Wine"},
    {"-L", "host"},
    {"--label-regex", "host"},
    {"-LE", "long"},
    {"--label-exclude", "long"},
    {"-U", nullptr},
    {"--union", nullptr},
    {"-I", "1,9,2"},
    {"--tests-information", "1,9,2"},
    {"-FA", "scratch"},
    {"--fixture-exclude-any", "scratch"},
    {"-FS", "scratch"},
    {"--fixture-exclude-setup", "scratch"},
    {"-FC", "scratch"},
    {"--fixture-exclude-cleanup", "scratch"},
};

class TestSelection : public ::testing::TestWithParam<SelectionCase> { };

// With a selection given, test.sh skips fuzzing, which leaves three ctest calls: asan, host and
// arm64, in that order. Each must end with the same tail, for example " --no-tests=ignore -R
// Picture".
TEST_P(TestSelection, ReachesEveryCtestStage)
{
    const SelectionCase& row = GetParam();
    ScriptTree tree;
    std::vector<std::string> args{row.flag};
    // The text expected at the end of each call: "-R Picture" for a flag with a value, plain "-U"
    // for one without.
    std::string given = row.flag;
    if (row.value) {
        args.push_back(row.value);
        given += std::string(" ") + row.value;
    }
    auto script = tree.start("test.sh", args);
    auto code = script->waitFor(RUN_TIMEOUT);
    ASSERT_TRUE(code) << "still running after 20 s";
    EXPECT_EQ(*code, 0) << "stdout:\n" << tree.out() << "stderr:\n" << tree.err();
    // The calls file also holds what cmake and the other fakes recorded, so only lines that begin
    // with "ctest " are kept.
    std::vector<std::string> ctest;
    for (const std::string& line : linesOf(tree.calls()))
        if (line.rfind("ctest ", 0) == 0)
            ctest.push_back(line);
    // The checks below index the three entries, so any other number has to end the test here.
    ASSERT_EQ(ctest.size(), 3u) << tree.calls();
    const std::string tail = " --no-tests=ignore " + given;
    // The number after -j may differ between machines, so the pattern skips it and captures the
    // rest, from the space on, to compare exactly.
    std::smatch asan, arm64;
    ASSERT_TRUE(std::regex_match(ctest[0], asan, std::regex("ctest --preset asan -j [0-9]+( .*)")))
        << ctest[0];
    EXPECT_EQ(asan[1].str(), tail);
    // The host stage is given no -j, so its whole line can be compared as it stands.
    EXPECT_EQ(ctest[1], "ctest --preset host" + tail);
    ASSERT_TRUE(
        std::regex_match(ctest[2], arm64, std::regex("ctest --preset arm64 -j [0-9]+( .*)")))
        << ctest[2];
    EXPECT_EQ(arm64[1].str(), tail);
}

INSTANTIATE_TEST_SUITE_P(
    EveryFlag, TestSelection, ::testing::ValuesIn(SELECTIONS), [](const auto& info) {
        // Test names may not hold hyphens, so each becomes an underscore: -LE gives _LE and
        // --tests-regex gives __tests_regex. The names stay distinct because the flags differ in
        // their letters too.
        std::string name;
        for (const char* p = info.param.flag; *p; ++p)
            name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    });

// The table above has a row for every flag the help lists as a selection.
TEST(TestSelectionTable, HasARowForEveryFlagTheHelpLists)
{
    ScriptTree tree;
    auto script = tree.start("test.sh", {"--help"});
    ASSERT_TRUE(script->waitFor(RUN_TIMEOUT));
    std::string help = tree.out();
    // Only the text between these two phrases of the help is searched, so options mentioned
    // elsewhere, such as --help, are not taken for selections. Rewording either phrase in test.sh
    // needs the same change here.
    size_t from = help.find("A ctest selection"), to = help.find("for example:");
    ASSERT_NE(from, std::string::npos) << help;
    ASSERT_NE(to, std::string::npos) << help;
    std::set<std::string> listed, rows;
    std::string section = help.substr(from, to - from);
    // A flag must follow a space, a comma or the start of the text, so the hyphen inside
    // --tests-regex does not begin another one. From "-R, --tests-regex" it takes both; group 2 is
    // the flag without the character before it.
    std::regex flag("(^|[ ,])(--?[A-Za-z][A-Za-z-]*)");
    for (auto it = std::sregex_iterator(section.begin(), section.end(), flag);
         it != std::sregex_iterator(); ++it)
        listed.insert((*it)[2]);
    for (const SelectionCase& row : SELECTIONS)
        rows.insert(row.flag);
    // This goes one way only: a row for a flag that the help does not list passes.
    for (const std::string& f : listed)
        EXPECT_TRUE(rows.count(f)) << "no row for " << f << ", which the help lists";
    // If the pattern found nothing, the loop above would pass without checking a single flag; this
    // lower bound prevents that.
    EXPECT_GE(listed.size(), 15u) << section;
}

// A display that is set but does not answer is found before anything is
// built, in each mode; one that answers lets the build start.
struct DisplayCase {
    // The name ends up in the test's name, and args select the mode of run.sh.
    const char* name;
    std::vector<std::string> args;
};

std::ostream& operator<<(std::ostream& out, const DisplayCase& row)
{
    return out << row.name;
}

class RunDisplay : public ::testing::TestWithParam<DisplayCase> { };

TEST_P(RunDisplay, WithNoServerThereSaysWhichInOneLineAndBuildsNothing)
{
    ScriptTree tree;
    std::string display = displayWithNoServer();
    tree.options().environment["DISPLAY"] = display;
    auto script = tree.start("run.sh", GetParam().args);
    auto code = script->waitFor(RUN_TIMEOUT);
    ASSERT_TRUE(code) << "still running after 20 s";
    EXPECT_EQ(*code, 1);
    EXPECT_EQ(tree.out(), "");
    auto lines = linesOf(tree.err());
    // One line exactly, so neither a usage text nor a second message from a tool may follow.
    ASSERT_EQ(lines.size(), 1u) << tree.err();
    EXPECT_EQ(lines[0].rfind("run: cannot open the X display '" + display + "'", 0), 0u)
        << lines[0];
    EXPECT_EQ(tree.calls(), "");
}

TEST_P(RunDisplay, ThatRefusesTheUserSaysWhichInOneLineAndBuildsNothing)
{
    ScriptTree tree;
    // The cookie file has to exist before the server starts, since -auth makes the server read it
    // and turn away clients that do not present its cookie.
    writeCookieFile(tree.path("cookie"));
    XvfbServer server(tree.path("xvfb.log"), {"-auth", tree.path("cookie")});
    tree.options().environment["DISPLAY"] = server.display();
    // Without this the script could inherit an authority file from the developer's session; it has
    // to reach the server with no cookie that fits.
    tree.options().unset.insert("XAUTHORITY");
    auto script = tree.start("run.sh", GetParam().args);
    auto code = script->waitFor(RUN_TIMEOUT);
    ASSERT_TRUE(code) << "still running after 20 s";
    EXPECT_EQ(*code, 1);
    auto lines = linesOf(tree.err());
    ASSERT_EQ(lines.size(), 1u) << tree.err();
    // Only the quoted display name is required here, so the wording may differ from that for a
    // display with no server.
    EXPECT_NE(lines[0].find("'" + server.display() + "'"), std::string::npos) << lines[0];
    EXPECT_EQ(tree.calls(), "");
}

// The --web mode is left out because it asks for no display.
INSTANTIATE_TEST_SUITE_P(Modes, RunDisplay,
    ::testing::Values(DisplayCase{"native", {}}, DisplayCase{"wine", {"--wine"}},
        DisplayCase{"dxvk", {"--dxvk"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Past the check, Wine would make a prefix and DXVK be fetched; the native
// mode goes straight to the build, which the fakes record.
TEST(RunWithADisplayThatAnswers, StartsTheBuild)
{
    ScriptTree tree;
    // Started without -auth, unlike the server that refuses the user.
    XvfbServer server(tree.path("xvfb.log"));
    tree.options().environment["DISPLAY"] = server.display();
    auto script = tree.start("run.sh", {});
    // The fakes build nothing, so the run ends when it finds no program.
    auto code = script->waitFor(RUN_TIMEOUT);
    ASSERT_TRUE(code) << "still running after 20 s";
    expectFound({"cmake --preset native\n", "cmake --build --preset native\n"}, tree.calls(),
        "the tools' calls");
    // The exit code is not checked, because the run ends in an error anyway; what matters is that
    // the error is not about the display.
    EXPECT_EQ(tree.err().find("cannot open the X display"), std::string::npos) << tree.err();
}

// On a display with no vsync (Xvfb), the Wine modes say so once before they
// build, and --dxvk caps DXVK at the display's rate unless told a rate. The
// fakes stand in for Wine; fetching DXVK is left to a stub in the tree.
TEST(RunOnADisplayWithoutVsync, SaysSoOnceAndCapsDxvkAtTheDisplaysRate)
{
    // The three rows cover no cap, the default cap, and a rate the user has set. In the last one
    // DXVK_FRAME_RATE=0 must reach the program unchanged rather than be replaced by 60.
    const struct {
        const char* mode;
        std::map<std::string, std::string> environment;
        const char* notice;  // on stderr, once
        const char* programCall;  // the program's run, as the fake wine records it
    } cases[] = {
        {"--wine", {}, "--dxvk caps it at the display's rate",
            "wine build/windows/app/quorvell.exe DXVK_FRAME_RATE=unset"},
        {"--dxvk", {}, "DXVK is capped at 60 frames a second",
            "wine build/windows/app/quorvell.exe DXVK_FRAME_RATE=60"},
        {"--dxvk", {{"DXVK_FRAME_RATE", "0"}}, "DXVK_FRAME_RATE=0 is yours, and kept",
            "wine build/windows/app/quorvell.exe DXVK_FRAME_RATE=0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + c.notice);
        // A new tree for each row, so the notice and the program call found below belong to this
        // run alone.
        ScriptTree tree;
        XvfbServer server(tree.path("xvfb.log"));
        tree.options().environment["DISPLAY"] = server.display();
        for (const auto& [name, value] : c.environment)
            tree.options().environment[name] = value;
        // A row without its own rate must run with none, whatever the developer's shell has set;
        // otherwise the "unset" and "60" rows could see that value instead.
        if (c.environment.empty())
            tree.options().unset.insert("DXVK_FRAME_RATE");
        // Overwriting the copied script keeps its file mode, so it can still be executed. The
        // temporary stream closes at the end of the statement, which puts the whole stub on disk
        // before run.sh starts.
        std::ofstream(tree.path("scripts/fetch-dxvk.sh"))
            << "#!/usr/bin/env bash\nmkdir -p build/dxvk && : >build/dxvk/d3d9.dll\n";
        // The process object is a temporary that lives to the end of this statement, long enough
        // for the wait.
        auto code = tree.start("run.sh", {c.mode})->waitFor(RUN_TIMEOUT);
        ASSERT_TRUE(code) << "still running after 20 s";
        std::string err = tree.err();
        size_t first = err.find(c.notice);
        EXPECT_NE(first, std::string::npos) << err;
        // The second search begins one character after the first hit, so any further "vsync"
        // fails. With no hit at all, npos + 1 wraps to 0 and this passes; the notice check above
        // covers that case.
        EXPECT_EQ(err.find("vsync", err.find("vsync") + 1), std::string::npos) << "said twice:\n"
                                                                               << err;
        EXPECT_NE(tree.calls().find(c.programCall), std::string::npos) << tree.calls();
    }
}

// A second run waits for the first to finish setting up the prefix, and says
// which folder it waits for; then it goes on.
TEST(RunWhileAnotherSetsUpThePrefix, SaysWhichFolderItWaitsForAndGoesOn)
{
    ScriptTree tree;
    XvfbServer server(tree.path("xvfb.log"));
    tree.options().environment["DISPLAY"] = server.display();
    // open() creates the lock file but not the folder it lies in.
    fs::create_directories(tree.path("build"));
    // The lock belongs to the open file, not to the process. O_CLOEXEC keeps the script from
    // inheriting the descriptor; an inherited copy would hold the lock even after the close below,
    // and the script would wait for itself.
    int lock
        = open(tree.path("build/.wine-prefix.lock").c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(flock(lock, LOCK_EX), 0);
    auto script = tree.start("run.sh", {"--wine"});
    auto deadline = std::chrono::steady_clock::now() + RUN_TIMEOUT;
    // Ends at the message, at the script's exit or at the deadline, whichever comes first, so a
    // script that fails early does not cost the full 20 seconds.
    while (tree.err().find("waiting") == std::string::npos && script->running()
        && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(50ms);
    EXPECT_NE(tree.err().find("run: another run is using build/wine/prefix; waiting for it\n"),
        std::string::npos)
        << tree.err();
    // The lock is still held here, so a program call already recorded means that the script did
    // not wait.
    EXPECT_EQ(tree.calls().find("wine build/windows/app/quorvell.exe"), std::string::npos)
        << "ran while the prefix was locked";
    // Closing the only descriptor for the file releases the lock and lets the script go on.
    close(lock);
    auto code = script->waitFor(RUN_TIMEOUT);
    ASSERT_TRUE(code) << "still running after the lock was let go";
    // Mesa's shader cache stays in the clone too.
    EXPECT_NE(tree.calls().find("wine build/windows/app/quorvell.exe DXVK_FRAME_RATE=unset "
                                "MESA_SHADER_CACHE_DIR="
                  + tree.path("build/mesa-shader-cache") + "\n"),
        std::string::npos)
        << tree.calls();
}

// Reads the process's state from /proc instead of sending signal 0, which would also succeed for a
// zombie that nobody has reaped yet. A process that is gone has no stat file, so the text is
// empty.
bool alive(pid_t pid)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(file)), {});
    if (text.empty())
        return false;
    // The state follows the parenthesised name; a zombie has ended.
    auto close = text.rfind(')');
    // The last parenthesis is taken because the name may contain some itself. In "4242 (sleep) Z
    // 1" it is at index 11, and the state letter two further on, at 13.
    return close == std::string::npos || text.compare(close + 2, 1, "Z") != 0;
}

TEST(TestInterrupted, EndsTheWholeRunAtOnceWithNothingLeftRunning)
{
    ScriptTree tree;
    // Makes the fake hang in the host stage, the third of five, so that there are later stages the
    // script could wrongly go on to.
    tree.options().environment["FAKE_HANG"] = "host";
    auto script = tree.start("test.sh", {});
    auto deadline = std::chrono::steady_clock::now() + RUN_TIMEOUT;
    // The file shows that the stage has started. Interrupting earlier would test the script before
    // it had a child to end.
    while (!fs::exists(tree.path("hang.pid")) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(50ms);
    ASSERT_TRUE(fs::exists(tree.path("hang.pid"))) << "the host stage never started:\n"
                                                   << tree.out();
    pid_t hung = std::stoi(readFile(tree.path("hang.pid")));
    // Shows that the pid is a live process now, so that finding it ended later means something.
    ASSERT_TRUE(alive(hung));

    // Ctrl-C: the terminal signals the foreground process group.
    auto pressed = std::chrono::steady_clock::now();
    // A negative pid signals the whole process group. It works only if the script leads a group of
    // its own; with no such group kill fails and the test stops here.
    ASSERT_EQ(kill(-script->pid(), SIGINT), 0);
    auto code = script->waitFor(RUN_TIMEOUT);
    ASSERT_TRUE(code) << "still running 20 s after Ctrl-C";
    // Tighter than the wait above, since the script has to end promptly and not merely before the
    // timeout.
    EXPECT_LT(std::chrono::steady_clock::now() - pressed, 10s);
    // 130 is the shell's 128 plus 2, the number of SIGINT.
    EXPECT_EQ(*code, 130);
    EXPECT_TRUE(
        std::regex_search(tree.err(), std::regex("\ntest: interrupted; ending the host stage\n")))
        << tree.err();
    EXPECT_EQ(tree.out().find("[4/5]"), std::string::npos) << "went on to the next stage";
    EXPECT_FALSE(alive(hung)) << "process " << hung << " of the stage is still running";
    // Reached even when the check above fails, since that is an EXPECT, so a failed test does not
    // leave the hanging process behind.
    if (alive(hung))
        kill(hung, SIGKILL);
}

}  // namespace
