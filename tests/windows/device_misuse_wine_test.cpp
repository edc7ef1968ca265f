// The device-misuse table (tests/misuse/device_misuse.h) under Wine, on the
// session's Direct3D 9, run by device_misuse_probe.exe: each row must answer
// as the table's column for that Direct3D 9 says, so that what a real device
// refuses stays measured. The stand-in's own answers are checked by the host
// test of the same table.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <map>
#include <sstream>
#include <string>

#include "device_misuse.h"
#include "hresult_assertions.h"
#include "wine_session.h"

namespace {

using namespace std::chrono_literals;

const size_t ROWS = sizeof(misuse::CASES) / sizeof(misuse::CASES[0]);

// Each row's answer as the probe printed it. A run that ends inside a row
// (a fault the probe reported, or a crash or hang it could not report)
// counts that row as FAULTED and goes on in a new run from the row after it.
// `log` gets the probe's own lines and how each run ended.
std::map<size_t, HRESULT> probeAnswers(WineSession& session, std::string& log)
{
    std::map<size_t, HRESULT> answers;
    size_t first = 0;
    while (first < ROWS) {
        RunResult run = session.run({DEVICE_MISUSE_PROBE_EXE, std::to_string(first)}, 60s);
        std::istringstream lines(run.output);
        std::string line;
        size_t begun = ROWS;
        bool unmade = false;  // no window, Direct3D or device to run a row on
        while (std::getline(lines, line)) {
            unsigned row = 0, value = 0;
            if (std::sscanf(line.c_str(), "begin %u", &row) == 1 && row < ROWS)
                begun = row;
            else if (std::sscanf(line.c_str(), "row %u 0x%x", &row, &value) == 2)
                answers[row] = HRESULT(value);
            else if (std::sscanf(line.c_str(), "fault %u", &row) == 1)
                answers[row] = misuse::FAULTED;
            else if (line.rfind("no ", 0) == 0)
                unmade = true;
            else
                continue;
            log += line + "\n";
        }
        log += "run from row " + std::to_string(first) + " ended "
            + (run.exitCode ? "with exit code " + std::to_string(*run.exitCode) : "by time-out")
            + "\n";
        if (run.exitCode == 0 || unmade || begun == ROWS)
            break;  // done, or stopped for a reason the log gives
        answers.emplace(begun, misuse::FAULTED);  // unless it answered before it crashed
        first = begun + 1;
    }
    return answers;
}

TEST(DeviceMisuseOnWine, EveryRowAnswersAsMeasured)
{
    WineSession session;
    const bool dxvk = session.d3d9() == D3D9Implementation::dxvk;
    std::string log;
    std::map<size_t, HRESULT> answers = probeAnswers(session, log);
    for (size_t i = 0; i < ROWS; ++i) {
        const misuse::Case& row = misuse::CASES[i];
        SCOPED_TRACE(row.name);
        auto answer = answers.find(i);
        if (answer == answers.end()) {
            ADD_FAILURE() << "no answer from the probe";
            continue;
        }
        EXPECT_HR_EQ(answer->second, dxvk ? row.dxvk : row.wine);
    }
    if (HasFailure())
        std::cerr << "the probe's runs:\n" << log;
}

}  // namespace
