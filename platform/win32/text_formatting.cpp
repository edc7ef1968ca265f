// Formatted text into a caller's buffer, within the 1024 bytes Windows
// writes at most.
#include <windows.h>

#include <cstdarg>
#include <cstdio>

int WINAPIV wsprintfA(LPSTR buffer, LPCSTR format, ...)
{
    const size_t LIMIT = 1024;
    va_list arguments;
    va_start(arguments, format);
    int length = std::vsnprintf(buffer, LIMIT, format, arguments);
    va_end(arguments);
    if (length < 0) {
        buffer[0] = '\0';
        return 0;
    }
    return length < int(LIMIT) ? length : int(LIMIT) - 1;
}
