// The stand-in start-up: WinMain once, with an instance, no previous
// instance, the command line after the program's name and SW_SHOWDEFAULT,
// and its result as the exit code.
#include <gtest/gtest.h>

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
        {{"one"}, "one"},
        {{"two", "words here", "three"}, "two \"words here\" three"},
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

}  // namespace
