/*
 * Keeps the trace as lines of text in one list shared by the whole program. start() empties it,
 * append() adds a line and returns its index, result() extends that line, and stop() hands the
 * list over. The flag is tested by the macros, not here.
 */
#include "call_trace.h"

#include <cstdio>

namespace trace {

bool recording = false;

namespace {
std::vector<std::string>& lines()
{
    static std::vector<std::string> record;
    return record;
}
bool whole = true;
}  // namespace

void start()
{
    lines().clear();
    whole = true;
    recording = true;
}

bool complete()
{
    return whole;
}

void lostALine()
{
    whole = false;
}

std::vector<std::string> stop()
{
    recording = false;
    return std::move(lines());
}

size_t append(std::string line)
{
    lines().push_back(std::move(line));
    return lines().size() - 1;
}

void result(size_t index, const std::string& value)
{
    // An index from before a start() or stop() lies past the emptied list's end and is dropped.
    if (index < lines().size())
        lines()[index] += " -> " + value;
}

std::string matrix(const float (&m)[4][4])
{
    std::string text = "[";
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            text += format(m[r][c]) + (c < 3 ? " " : r < 3 ? "; " : "]");
    return text;
}

std::string format(float f)
{
    char text[32];
    // Nine significant digits bring back the same float: 0.1f becomes 0.100000001.
    std::snprintf(text, sizeof(text), "%.9g", double(f));
    return text;
}

std::string hex(uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof(text), "0x%X", value);
    return text;
}

std::string pointer(const void* p)
{
    return p ? "ptr" : "null";
}

}  // namespace trace
