// The download as a user gets it, under Wine (on the Direct3D 9 that
// QUORVELL_D3D9 names): unpacked into a folder whose path has spaces and
// letters outside ASCII and run from there; and run where D3DX 9 is missing,
// where it must not start at all.
#include <gtest/gtest.h>

#include <thread>

#include "image.h"
#include "wine_session.h"
#include "x_display.h"
#include "zip_archive.h"

namespace {

using namespace std::chrono_literals;

const char* const WINDOW_TITLE = "D3D9 Quorvell";
const char* const FOLDER = "users/Zoë Müller/Downloads/Quorvell 1.0";  // below C:
const char* const PROGRAM = "C:\\users\\Zoë Müller\\Downloads\\Quorvell 1.0\\quorvell.exe";
// Wine reads the command line in the locale's encoding.
const std::map<std::string, std::string> UTF8_LOCALE{{"LC_ALL", "C.UTF-8"}};
// Each bound is what a failure costs, not how long a working program takes:
// the window is up in under a second and the first frame in two.
const auto WINDOW_TIMEOUT = 30s;
const auto DRAWING_TIMEOUT = 20s;  // the prefix's first Direct3D device is the slow one
const auto EXIT_TIMEOUT = 10s;

// One session and one unpacked download for both cases; if either cannot be
// made, every case fails with the reason.
class DownloadUnderWine : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        session = startWineSession(failure);
        if (!session)
            return;
        try {
            unpackZip(readZip(QUORVELL_DOWNLOAD), session->driveC() + "/" + FOLDER);
        } catch (const std::exception& e) {
            failure = std::string("cannot unpack the download: ") + e.what();
            session.reset();
        }
    }
    static void TearDownTestSuite() { session.reset(); }

    void SetUp() override
    {
        ASSERT_TRUE(session) << failure;
        display = std::make_unique<XDisplay>(session->display());
    }
    void TearDown() override
    {
        if (program && program->running())
            program->killGroup();
    }

    static std::unique_ptr<WineSession> session;
    static std::string failure;
    std::unique_ptr<XDisplay> display;
    std::unique_ptr<ChildProcess> program;
};

std::unique_ptr<WineSession> DownloadUnderWine::session;
std::string DownloadUnderWine::failure;

TEST_F(DownloadUnderWine, RunsFromAFolderWithSpacesAndAccentsAndClosesWithZero)
{
    program = session->start({PROGRAM}, "download.log", UTF8_LOCALE);
    // A program that ends (one Wine cannot find, say) ends the wait too.
    std::optional<Window> window;
    for (auto deadline = std::chrono::steady_clock::now() + WINDOW_TIMEOUT;
         !window && program->running() && std::chrono::steady_clock::now() < deadline;)
        window = display->waitForWindow(WINDOW_TITLE, 500ms);
    ASSERT_TRUE(window) << "no window titled \"" << WINDOW_TITLE << "\" appeared; "
                        << (program->running() ? "still running" : "the program ended")
                        << "; log:\n"
                        << session->log("download.log");

    ColourSummary seen;
    for (auto deadline = std::chrono::steady_clock::now() + DRAWING_TIMEOUT;
         std::chrono::steady_clock::now() < deadline; std::this_thread::sleep_for(100ms)) {
        if (auto image = display->capture(*window))
            seen = summarizeColours(*image);
        if (seen.green.count > 100 && (seen.red.count > 100 || seen.blue.count > 100))
            break;
    }
    ASSERT_GT(seen.green.count, 100)
        << "no triangle: " << seen.red.count << " red, " << seen.green.count << " green, "
        << seen.blue.count << " blue pixels in the last capture";
    EXPECT_GT(seen.black.count, seen.total / 2) << "the background is not black";
    EXPECT_EQ(session->d3d9Problem(PROGRAM), "")
        << "the download did not draw on " << d3d9Name(session->d3d9());

    display->sendDeleteRequest(*window);
    auto code = program->waitFor(EXIT_TIMEOUT);
    ASSERT_TRUE(code) << "still running " << EXIT_TIMEOUT.count() << " s after the close";
    EXPECT_EQ(*code, 0);
}

TEST_F(DownloadUnderWine, DoesNotStartWithoutD3dx9)
{
    std::map<std::string, std::string> environment = UTF8_LOCALE;
    environment["WINEDLLOVERRIDES"] = "d3dx9_41=";  // no builtin, and no native one
    environment["WINEDEBUG"] = "-all,err+module";  // the loader says why
    program = session->start({PROGRAM}, "no-d3dx9.log", environment);

    // Until the loader gives up, no window may appear.
    std::optional<int> code;
    for (auto deadline = std::chrono::steady_clock::now() + WINDOW_TIMEOUT;
         !code && std::chrono::steady_clock::now() < deadline;) {
        ASSERT_FALSE(display->waitForWindow(WINDOW_TITLE, 100ms)) << "a window appeared";
        code = program->waitFor(100ms);
    }
    ASSERT_TRUE(code) << "still running without d3dx9_41.dll";
    // STATUS_DLL_NOT_FOUND (0xC0000135); a Unix exit status keeps its low byte.
    EXPECT_EQ(*code, 0x35);
    const std::string log = session->log("no-d3dx9.log");
    EXPECT_NE(log.find("d3dx9_41.dll"), std::string::npos) << log;
    EXPECT_NE(log.find("c0000135"), std::string::npos) << log;
    EXPECT_FALSE(display->waitForWindow(WINDOW_TITLE, 1s)) << "a window appeared after the exit";
}

}  // namespace
