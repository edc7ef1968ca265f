// The device-misuse table (tests/misuse/device_misuse.h) on Wine's d3d9, run
// by device_misuse_probe.exe: each row must answer as the table's Wine
// column says, so that what a real device refuses stays measured. The
// stand-in's own answers are checked by the host test of the same table.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>

#include "device_misuse.h"
#include "wine_session.h"

namespace {

using namespace std::chrono_literals;

const size_t ROWS = sizeof(misuse::CASES) / sizeof(misuse::CASES[0]);

// Each row's answer as the probe printed it; a fault counts as FAULTED, and
// the probe goes on from the row after it.
std::map<size_t, HRESULT> wineAnswers(WineSession& session, std::string& log)
{
    std::map<size_t, HRESULT> answers;
    size_t first = 0;
    while (first < ROWS) {
        RunResult run = session.run({DEVICE_MISUSE_PROBE_EXE, std::to_string(first)}, 120s);
        log += run.output;
        std::istringstream lines(run.output);
        std::string line;
        size_t faulted = ROWS;
        while (std::getline(lines, line)) {
            unsigned row = 0, value = 0;
            if (std::sscanf(line.c_str(), "row %u 0x%x", &row, &value) == 2)
                answers[row] = HRESULT(value);
            else if (std::sscanf(line.c_str(), "fault %u", &row) == 1)
                answers[faulted = row] = misuse::FAULTED;
        }
        if (run.exitCode != 3 || faulted >= ROWS)
            break;  // done, or stopped for a reason the rows below report
        first = faulted + 1;
    }
    return answers;
}

TEST(DeviceMisuseOnWine, EveryRowAnswersAsMeasured)
{
    WineSession session(D3D9Implementation::wined3d);
    std::string log;
    std::map<size_t, HRESULT> answers = wineAnswers(session, log);
    for (size_t i = 0; i < ROWS; ++i) {
        const misuse::Case& row = misuse::CASES[i];
        SCOPED_TRACE(row.name);
        auto answer = answers.find(i);
        if (answer == answers.end()) {
            ADD_FAILURE() << "no answer from the probe; its output:\n" << log;
            continue;
        }
        EXPECT_EQ(uint32_t(answer->second), uint32_t(row.wine))
            << std::hex << "expected 0x" << uint32_t(row.wine) << ", got 0x"
            << uint32_t(answer->second);
    }
}

}  // namespace
