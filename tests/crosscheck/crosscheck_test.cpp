// The stand-in against a Direct3D 9 and a D3DX 9 that nobody here wrote:
// the same renderer code runs under Wine (frame_capture.exe), on the
// Direct3D 9 that QUORVELL_D3D9 names (Wine's own or DXVK), and its frames
// and matrices must match the stand-in's.
#include <gtest/gtest.h>
#include <windows.h>

#include <d3dx9.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <map>
#include <sstream>

#include "crosscheck_plan.h"
#include "d3d9_control.h"
#include "headless_control.h"
#include "image.h"
#include "renderer.h"
#include "reset_to_process_start.h"
#include "scene_checks.h"
#include "test_window.h"
#include "wine_session.h"

namespace {

using namespace std::chrono_literals;

// What Wine produced, made once for all cases.
struct WineOutput {
    std::string d3d9;  // the implementation's name
    // Host path of the capture output; it stays empty when the session did not start, so the cases
    // call expectWineRan() before reading from it.
    std::string folder;
    RunResult run;
    std::string d3d9Problem;  // why the run was not on that d3d9, or ""
};
// Set by WineCapture::SetUp() and null again after TearDown(), so it may be used only while test
// cases run.
WineOutput* wine = nullptr;

// Runs the capture program once before the first case; the cases then only read the files it left.
// A failure is stored in the output rather than raised here, so that each case reports it with its
// reason.
class WineCapture : public ::testing::Environment {
public:
    void SetUp() override
    {
        std::string failure;
        session_ = startWineSession(failure);
        wine = new WineOutput;
        if (!session_) {
            wine->d3d9 = "the Direct3D 9 asked for";
            wine->run.output = "the Wine session did not start: " + failure;
            return;
        }
        wine->d3d9 = d3d9Name(session_->d3d9());
        // The folder lies inside the session's directory, which is why session_ is held until
        // TearDown().
        wine->folder = session_->directory() + "/capture";
        std::filesystem::create_directories(wine->folder);
        // Wine maps drive Z: to the host's root, so /tmp/s/capture is passed as Z:\tmp\s\capture,
        // while wine->folder keeps the host form for reading the results back.
        std::string windowsPath = "Z:" + wine->folder;
        for (char& c : windowsPath)
            if (c == '/')
                c = '\\';
        wine->run = session_->run({FRAME_CAPTURE_EXE, windowsPath}, 150s);
        wine->d3d9Problem = session_->d3d9Problem(FRAME_CAPTURE_EXE);
    }
    void TearDown() override
    {
        const char* keep = std::getenv("QUORVELL_CROSSCHECK_DIR");
        if (keep && session_) {
            std::string folder = std::string(keep) + "/" + wine->d3d9;
            std::filesystem::create_directories(folder);
            std::filesystem::copy(
                wine->folder, folder, std::filesystem::copy_options::overwrite_existing);
        }
        delete wine;
        wine = nullptr;
        session_.reset();
    }

private:
    std::unique_ptr<WineSession> session_;
};

// The initializer registers the environment before main() starts the tests. GoogleTest takes
// ownership of the object, so nothing here may delete it.
const ::testing::Environment* const environment
    = ::testing::AddGlobalTestEnvironment(new WineCapture);

// Counts the representable floats between two values: 0x3F800000 and 0x3F800001 are 1 apart.
// Negative patterns are mirrored below zero, so 0x80000001 becomes -1 and lies 2 from 0x00000001.
// A NaN against an ordinary number is not special-cased and yields the distance of the patterns.
int ulpDistance(float a, float b)
{
    if (a == b)
        return 0;  // 0 and -0 too
    int32_t ia = int32_t(crosscheck::bits(a)), ib = int32_t(crosscheck::bits(b));
    // Map the sign-magnitude bit patterns onto one ordered integer line.
    int64_t la = ia < 0 ? int64_t(INT32_MIN) - ia : ia, lb = ib < 0 ? int64_t(INT32_MIN) - ib : ib;
    // The distance can exceed an int, as between the two infinities (2 * 0x7F800000), so it is
    // capped rather than wrapped to a negative that would pass as small.
    return int(std::min<int64_t>(std::llabs(la - lb), INT32_MAX));
}

// Takes the bit pattern in hexadecimal, so no decimal rounding enters the comparison: 3f800000
// gives 1.0f. An empty or non-hexadecimal word makes stoul throw, which fails the running case.
float fromBits(const std::string& hex)
{
    uint32_t b = uint32_t(std::stoul(hex, nullptr, 16));
    float f;
    std::memcpy(&f, &b, sizeof(f));
    return f;
}

// A failed ASSERT returns only from this function, so callers must wrap the call in
// ASSERT_NO_FATAL_FAILURE to stop as well.
void expectWineRan()
{
    ASSERT_NE(wine, nullptr);
    ASSERT_EQ(wine->run.exitCode, 0)
        << "frame_capture.exe failed on " << wine->d3d9 << ": " << wine->run.output;
    ASSERT_EQ(wine->d3d9Problem, "") << "frame_capture.exe was not drawn by " << wine->d3d9;
}

TEST(CrossCheck, MatricesMatchD3DX9Within1Ulp)
{
    ASSERT_NO_FATAL_FAILURE(expectWineRan());
    std::ifstream in(wine->folder + "/matrices.txt");
    ASSERT_TRUE(in) << "no matrices.txt";
    std::string line;
    int compared = 0, exact = 0, largest = 0;
    std::vector<std::string> differing;
    // Each line is a kind, a key and sixteen hexadecimal words. The key must be present for every
    // kind, although only rotation uses its value, because the words are read after it.
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string kind, key;
        fields >> kind >> key;
        float expected[16];
        for (float& e : expected) {
            std::string hex;
            fields >> hex;
            e = fromBits(hex);
        }
        D3DXMATRIX ours;
        if (kind == "rotation") {
            // The angle comes from its bits in the file, so both libraries are given exactly the
            // same float.
            D3DXMatrixRotationY(&ours, fromBits(key));
        } else if (kind == "view") {
            D3DXVECTOR3 eye(0, 0, 10), at(0, 0, 0), up(0, 1, 0);
            D3DXMatrixLookAtLH(&ours, &eye, &at, &up);
        } else if (kind == "projection") {
            D3DXMatrixPerspectiveFovLH(&ours, D3DX_PI / 4.0f, 800.0f / 600.0f, 1.0f, 100.0f);
        } else {
            ADD_FAILURE() << "unknown line: " << line;
            continue;
        }
        for (int i = 0; i < 16; ++i) {
            // The words are in row order: word 6 is row 1, column 2.
            float mine = ours.m[i / 4][i % 4];
            int ulps = ulpDistance(mine, expected[i]);
            ++compared;
            // Stricter than ulps == 0: 0 against -0 is no difference in ulps but is not
            // bit-identical, so the exact and differing counts need not add up to the total.
            exact += crosscheck::bits(mine) == crosscheck::bits(expected[i]);
            largest = std::max(largest, ulps);
            if (ulps > 0) {
                std::ostringstream d;
                d << kind << " " << key << " [" << i / 4 << "][" << i % 4 << "]: ours "
                  << std::hexfloat << mine << ", d3dx9_41 " << expected[i] << std::defaultfloat
                  << " (" << ulps << " ulp)";
                differing.push_back(d.str());
            }
        }
    }
    std::cout << "matrices: " << compared << " elements, " << exact << " bit-identical, "
              << differing.size() << " differ, largest " << largest << " ulp\n";
    for (const std::string& d : differing)
        std::cout << "  " << d << "\n";
    // Guards against a cut-off or empty file, which would otherwise pass with a largest difference
    // of 0. The plan's 641 rotation angles alone give 10256 elements, above the 9600 asked for.
    EXPECT_GT(compared, 16 * 600);
    EXPECT_LE(largest, 1);
}

// The stand-in's frames for the same plan: a window whose client area is
// the back buffer's size, frames drawn back to back.
std::map<unsigned, Image> standInFrames()
{
    resetToProcessStart();
    std::map<unsigned, Image> frames;
    std::vector<unsigned> wanted = crosscheck::capturedFrames();
    // The callback refers to local variables, so the last present must come before this function
    // returns.
    headless::onPresent([&](unsigned frame, const headless::Frame& f) {
        if (std::find(wanted.begin(), wanted.end(), frame) != wanted.end())
            frames[frame] = Image{f.width, f.height, f.pixels};
    });
    HWND window = createTestWindow("CrossCheck");
    setupRenderer(window);
    // Every frame is drawn, not only the wanted ones, because the angle builds up from frame to
    // frame.
    for (unsigned frame = 1; frame <= crosscheck::lastFrame(); ++frame)
        drawFrame();
    shutdownRenderer();
    DestroyWindow(window);
    // Counted only after the renderer has shut down. It is an EXPECT because an ASSERT cannot be
    // used in a function that returns a value.
    EXPECT_EQ(d3d9::liveObjectCount(), 0u);
    return frames;
}

// Frame 31 is read from frame-0031.raw, 800 * 600 * 4 = 1920000 bytes. A missing or short file
// gives nullopt.
std::optional<Image> wineFrame(unsigned frame)
{
    char name[32];
    std::snprintf(name, sizeof(name), "/frame-%04u.raw", frame);
    std::ifstream in(wine->folder + name, std::ios::binary);
    std::vector<uint32_t> pixels(size_t(crosscheck::WIDTH) * crosscheck::HEIGHT);
    if (!in.read(reinterpret_cast<char*>(pixels.data()), std::streamsize(pixels.size() * 4)))
        return std::nullopt;
    for (uint32_t& p : pixels)
        p &= 0xFFFFFF;  // X8R8G8B8 little-endian: the X byte is dropped
    return Image{crosscheck::WIDTH, crosscheck::HEIGHT, pixels};
}

// The largest difference of the three colour channels, not their sum: 0x102030 against 0x112530
// gives 5, from green.
int channelDifference(uint32_t a, uint32_t b)
{
    int largest = 0;
    for (int shift : {0, 8, 16})
        largest = std::max(largest, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
    return largest;
}

TEST(CrossCheck, FramesMatchTheRealDirect3D9)
{
    ASSERT_NO_FATAL_FAILURE(expectWineRan());
    std::map<unsigned, Image> ours = standInFrames();
    std::string failureDir = std::string(CROSSCHECK_OUTPUT_DIR) + "/" + wine->d3d9;
    long total = 0, withinOne = 0, identical = 0;
    int largest = 0;
    for (unsigned frame : crosscheck::capturedFrames()) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        auto theirs = wineFrame(frame);
        ASSERT_TRUE(theirs) << wine->d3d9 << " wrote no frame " << frame;
        ASSERT_EQ(ours[frame].width, crosscheck::WIDTH);
        const Image& mine = ours[frame];
        scene::Triangle triangle = scene::at(scene::angleAfter(frame));
        long frameWithin = 0, awayFromEdges = 0;
        int frameLargest = 0;
        Image difference{mine.width, mine.height, std::vector<uint32_t>(mine.pixels.size())};
        for (int y = 0; y < mine.height; ++y) {
            for (int x = 0; x < mine.width; ++x) {
                int d = channelDifference(mine.at(x, y), theirs->at(x, y));
                frameLargest = std::max(frameLargest, d);
                identical += d == 0;
                frameWithin += d <= 1;
                // In the difference picture white marks more than 1, dark grey exactly 1, and
                // black no difference.
                if (d > 1) {
                    difference.pixels[size_t(y) * mine.width + x] = 0xFFFFFF;
                    // Rasterizers may disagree about pixels along an edge, so only a difference
                    // more than 1.5 pixels from the edges counts as one of shading or geometry.
                    if (scene::distanceToEdges(triangle, {double(x), double(y)}) > 1.5)
                        ++awayFromEdges;
                } else if (d == 1) {
                    difference.pixels[size_t(y) * mine.width + x] = 0x404040;
                }
            }
        }
        total += long(mine.pixels.size());
        withinOne += frameWithin;
        largest = std::max(largest, frameLargest);
        std::cout << wine->d3d9 << " frame " << frame << ": " << frameWithin << " of "
                  << mine.pixels.size() << " within 1, largest difference " << frameLargest << ", "
                  << awayFromEdges << " away from the edges\n";
        // Of 480000 pixels at least 479520 must be within 1, so up to 480 may differ by more, and
        // only near the edges.
        bool good = frameWithin >= long(mine.pixels.size() * 0.999) && awayFromEdges == 0;
        // Not fatal, so the remaining frames are still compared and the totals printed.
        EXPECT_TRUE(good) << "frame " << frame << " differs on " << wine->d3d9;
        if (!good) {
            std::filesystem::create_directories(failureDir);
            std::string stem = failureDir + "/frame-" + std::to_string(frame);
            writePng(stem + "-standin.png", mine);
            writePng(stem + "-" + wine->d3d9 + ".png", *theirs);
            writePng(stem + "-difference.png", difference);
        }
    }
    std::cout << "frames on " << wine->d3d9 << ": " << withinOne << " of " << total
              << " pixels within 1 (" << std::fixed << std::setprecision(5)
              << 100.0 * double(withinOne) / double(total) << std::defaultfloat << "%), "
              << identical << " identical, largest difference " << largest << "\n";
}

// The real Direct3D 9's frames against the geometry worked out here: which
// corner has which colour at each frame's known angle. The stand-in runs the
// same renderer, so a scene seen from the other side, two corners' colours
// swapped or the vertices in another order pass the comparison above, and
// only this can see them.
TEST(CrossCheck, RealFramesShowEachCornerInItsColourAtItsAngle)
{
    ASSERT_NO_FATAL_FAILURE(expectWineRan());
    std::string failureDir = std::string(CROSSCHECK_OUTPUT_DIR) + "/" + wine->d3d9;
    // Counts the frames not skipped, so that skipping cannot empty the test: of the 17 captured,
    // at least 14 must be checked.
    unsigned checked = 0;
    for (unsigned frame : crosscheck::capturedFrames()) {
        SCOPED_TRACE(wine->d3d9 + " frame " + std::to_string(frame));
        auto theirs = wineFrame(frame);
        ASSERT_TRUE(theirs) << wine->d3d9 << " wrote no frame " << frame;
        scene::Triangle triangle = scene::at(scene::angleAfter(frame));
        if (!scene::cornersResolvable(triangle))
            continue;
        ++checked;
        if (!scene::expectCornerColours(*theirs, triangle)) {
            std::filesystem::create_directories(failureDir);
            // The suffix keeps this picture apart from the one the frame comparison may write to
            // the same folder.
            writePng(
                failureDir + "/frame-" + std::to_string(frame) + "-" + wine->d3d9 + "-corners.png",
                *theirs);
        }
    }
    // Only the frames nearly edge-on are passed over.
    EXPECT_GE(checked, crosscheck::capturedFrames().size() - 3);
}

}  // namespace
