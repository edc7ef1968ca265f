// What counts as proof that DXVK drew: its log, with its version and the
// Vulkan device it drew on.
#include <gtest/gtest.h>

#include "d3d9_implementation.h"

namespace {

// The lines of a real log that matter, among others like them.
const char* const GOOD_LOG = "info:  Game: quorvell.exe\n"
                             "info:  DXVK: 2.6.0\n"
                             "info:  Build: x86 gcc 14.0.0\n"
                             "info:  llvmpipe (LLVM 15.0.6, 256 bits):\n"
                             "info:    Driver : llvmpipe 0.0.1\n"
                             "info:  Device properties:\n"
                             "info:    Device : llvmpipe (LLVM 15.0.6, 256 bits)\n"
                             "info:  DXVK: Graphics pipeline libraries supported\n";

struct LogCase {
    const char* what;
    std::string log;
    // Whether dxvkLogProblem must return an empty string for this log.
    bool proves;
};

TEST(DxvkLog, ProvesDxvkDrewOnlyWithItsVersionAndADevice)
{
    // This log also holds near misses, a "DXVK:" line without a version and "Device properties:",
    // which the search must pass over.
    const std::string good = GOOD_LOG;
    const LogCase cases[] = {
        {"a whole log", good, true},
        {"no log: Wine's builtin d3d9 drew", "", false},
        {"another version", "info:  DXVK: 2.5.3\ninfo:    Device : llvmpipe\n", false},
        {"no version", "info:  Game: quorvell.exe\ninfo:    Device : llvmpipe\n", false},
        {"no adapter found",
            "info:  Game: quorvell.exe\ninfo:  DXVK: 2.6.0\n"
            "err:   DxvkInstance: No adapters found\n",
            false},
        {"a device name that is empty", "info:  DXVK: 2.6.0\ninfo:    Device : \n", false},
    };
    for (const LogCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The package reduces to release "2.6", as does the log's "2.6.0", so the cases with that
        // version turn on the device line alone.
        std::string problem = dxvkLogProblem(c.log, "2.6+ds-1");
        // The problem text is printed on failure, to show why a log that should prove DXVK was
        // refused.
        EXPECT_EQ(problem.empty(), c.proves) << problem;
    }
}

// Whatever 2.x trixie has: the log's version names the package's release.
TEST(DxvkLog, NamesTheReleaseOfThePackageFetched)
{
    // Trailing zero parts and the Debian epoch and suffix must not matter: "1:2.7~rc1-1" and
    // "2.7.0" both give "2.7". "2.60" must not shrink to "2.6", and an empty package version gives
    // an empty release, which matches no log version.
    const struct {
        const char* logVersion;
        const char* packageVersion;
        bool proves;
    } cases[] = {
        {"2.6.0", "2.6+ds-1", true},
        {"2.6", "2.6-1", true},
        {"2.7.1", "2.7.1+ds-2", true},
        {"2.7.0", "1:2.7~rc1-1", true},
        {"2.6.1", "2.6+ds-1", false},
        {"2.7.0", "2.6+ds-1", false},
        {"2.60", "2.6+ds-1", false},
        {"2.6.0", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.logVersion) + " against " + c.packageVersion);
        // The device line is always good and follows a newline, as the search needs, so only the
        // versions decide the result.
        std::string log = std::string("info:  DXVK: ") + c.logVersion
            + "\ninfo:    Device : llvmpipe (LLVM 15.0.6, 256 bits)\n";
        std::string problem = dxvkLogProblem(log, c.packageVersion);
        EXPECT_EQ(problem.empty(), c.proves) << problem;
    }
}

}  // namespace
