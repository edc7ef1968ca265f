// A record of the stand-in's calls with their arguments, one line per call,
// so that tests can compare whole sequences. Off by default; while off a
// call costs one test of a flag.
#pragma once

#include <cstdint>
#include <new>
#include <string>
#include <type_traits>
#include <vector>

namespace trace {

extern bool recording;

void start();  // clears the record and starts recording
std::vector<std::string> stop();  // stops and returns what was recorded
size_t append(std::string line);
// False once a line has been lost to a failed allocation since start():
// the record, not the call, pays for a lack of memory.
bool complete();
void lostALine();

// Argument formatting: integers in decimal, floats round-trippable, C strings
// quoted (null as null); a std::string is taken as already formatted,
// which is how handles, records and matrices are passed in.
inline std::string format(const std::string& s)
{
    return s;
}
inline std::string format(const char* s)
{
    return s ? "\"" + std::string(s) + "\"" : "null";
}
std::string format(float f);
template <typename T>
std::enable_if_t<std::is_integral_v<T> || std::is_enum_v<T>, std::string> format(T value)
{
    if constexpr (std::is_enum_v<T>)
        return std::to_string(static_cast<std::underlying_type_t<T>>(value));
    else
        return std::to_string(value);
}
std::string hex(uint32_t value);
std::string pointer(const void* p);  // "null" or "ptr"

std::string matrix(const float (&m)[4][4]);  // "[a b c d; ...]", row by row

// Appends "name(arg, ...)" and returns its index, so that a result can be
// added once the call is done.
template <typename... Args> size_t call(const std::string& name, const Args&... args)
{
    std::string line = name;
    line += '(';
    bool first = true;
    ((line += (first ? "" : ", ") + format(args), first = false), ...);
    line += ')';
    return append(std::move(line));
}

// Adds " -> result" to the line at `index`.
void result(size_t index, const std::string& value);

// Runs `record`, which formats and appends, and gives back its line's index;
// where an allocation fails on the way the line is lost, never the call:
// no exception leaves a traced call because of its trace.
template <typename Record> size_t guarded(Record record) noexcept
{
    try {
        return record();
    } catch (const std::bad_alloc&) {
        lostALine();
        return SIZE_MAX;
    }
}

}  // namespace trace

// Records a call only while the trace is on; the arguments are not even
// formatted otherwise.
#define TRACE_CALL(...)                                                   \
    do {                                                                  \
        if (::trace::recording)                                           \
            ::trace::guarded([&] { return ::trace::call(__VA_ARGS__); }); \
    } while (0)

// The same for a call whose result belongs in the record: evaluates to the
// line's index (or SIZE_MAX while off), for TRACE_RESULT.
#define TRACE_BEGIN(...) \
    (::trace::recording ? ::trace::guarded([&] { return ::trace::call(__VA_ARGS__); }) : SIZE_MAX)
#define TRACE_RESULT(index, ...)                         \
    do {                                                 \
        if ((index) != SIZE_MAX && ::trace::recording)   \
            ::trace::guarded([&] {                       \
                ::trace::result((index), (__VA_ARGS__)); \
                return size_t(0);                        \
            });                                          \
    } while (0)
