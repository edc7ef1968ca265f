// The stand-in start-up: WinMain once, with an instance, no previous
// instance, the command line after the program's name and SW_SHOWDEFAULT,
// and its result as the exit code; --help and --version answered, and other
// options and any argument refused, before WinMain.
#include <gtest/gtest.h>

#include <algorithm>

#include "child_process.h"
#include "scratch_folder.h"

namespace {

using namespace std::chrono_literals;

TEST(WindowedStartUp, CallsWinMainOnceAndExitsWithItsResult)
{
    ScratchFolder folder("startup");
    std::string output = folder.path() + "/output";
    const struct {
        std::vector<std::string> arguments;
        const char* commandLine;
    } cases[] = {
        {{}, ""},
        {{"--"}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.commandLine);
        std::vector<std::string> argv{STARTUP_PROBE};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        RunResult run = runCommand(argv, ProcessOptions{}, 30s, output);
        EXPECT_EQ(run.exitCode, 7);
        EXPECT_EQ(run.output,
            std::string("instance=set previous=null command=[") + c.commandLine + "] show=10\n");
    }
}

// Run on the native program with no display at all: an answer that came
// from WinMain would be its complaint that no window can be opened.
TEST(WindowedStartUp, AnswersHelpAndVersionAndRefusesOtherOptionsBeforeWinMain)
{
    ScratchFolder folder("startup-options");
    const struct {
        std::vector<std::string> arguments;
        int exitCode;
        size_t outputLines;  // on stdout
        std::string outputStart;
        std::string error;  // what stderr must name, or "" for nothing on it
    } cases[] = {
        {{"--version"}, 0, 1, std::string("quorvell ") + QUORVELL_VERSION + "\n", ""},
        {{"--help"}, 0, 2, "quorvell ", ""},
        {{"-h"}, 0, 2, "quorvell ", ""},
        {{"--help", "--bogus"}, 0, 2, "quorvell ", ""},
        {{"--bogus"}, 2, 0, "", "'--bogus'"},
        {{"word", "-x", "--help"}, 2, 0, "", "'-x'"},
        {{"word"}, 2, 0, "", "unexpected argument 'word'"},
        {{"--", "--help"}, 2, 0, "", "unexpected argument '--help'"},
        {{"two", "words"}, 2, 0, "", "unexpected argument 'two'"},
        // Accepted: the program goes on to open its window, and finds no display.
        {{"--"}, 1, 0, "", "no display is set"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.back());
        std::vector<std::string> argv{QUORVELL_NATIVE};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        ProcessOptions options;
        options.unset = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};
        options.errorPath = folder.path() + "/stderr";
        RunResult run = runCommand(argv, options, 30s, folder.path() + "/stdout");
        std::string error = readFile(options.errorPath);
        EXPECT_EQ(run.exitCode, c.exitCode) << error;
        EXPECT_EQ(size_t(std::count(run.output.begin(), run.output.end(), '\n')), c.outputLines)
            << run.output;
        EXPECT_EQ(run.output.rfind(c.outputStart, 0), 0u) << run.output;
        if (c.error.empty())
            EXPECT_EQ(error, "");
        else
            EXPECT_TRUE(error.find(c.error) != std::string::npos) << error;
    }
}

}  // namespace
