#include "video_driver.h"

#include <SDL.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "x11_connection.h"

namespace {

std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

// What the libraries under SDL print while a driver tries to connect: on a
// refusal libxcb prints the server's reason, and libwayland its complaint.
// Held back, so that the person reads one line; said again if the driver
// opens after all, so that nothing is hidden from a working run.
class StderrCapture {
public:
    StderrCapture()
    {
        std::fflush(stderr);
        file_ = std::tmpfile();
        saved_ = file_ ? dup(STDERR_FILENO) : -1;
        if (saved_ >= 0)
            dup2(fileno(file_), STDERR_FILENO);
    }
    ~StderrCapture()
    {
        restore();
        if (file_)
            std::fclose(file_);
    }
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;

    std::string text()
    {
        restore();
        std::string text;
        if (!file_)
            return text;
        std::rewind(file_);
        char buffer[512];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof(buffer), file_)) > 0)
            text.append(buffer, n);
        return text;
    }

    // Where stderr really goes while it is captured.
    int original() const { return saved_ >= 0 ? saved_ : STDERR_FILENO; }

    // Stderr as it was, what was said kept.
    void restore()
    {
        if (saved_ < 0)
            return;
        std::fflush(stderr);
        dup2(saved_, STDERR_FILENO);
        close(saved_);
        saved_ = -1;
    }

private:
    std::FILE* file_ = nullptr;
    int saved_ = -1;
};

// Lines run together, blanks trimmed, to fit in the one line.
std::string oneLine(const std::string& text)
{
    std::string line;
    bool space = false;
    for (char c : text) {
        if (c == '\n' || c == '\r' || c == '\t' || c == ' ') {
            space = !line.empty();
            continue;
        }
        if (space)
            line += ' ';
        line += c;
        space = false;
    }
    return line;
}

std::string inBrackets(const std::string& said)
{
    return said.empty() ? "" : " (" + said + ")";
}

enum class Listening { yes, no, unknown };

bool connects(const std::string& socketName, bool abstract)
{
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    size_t offset = abstract ? 1 : 0;  // an abstract name starts with a null byte
    size_t size = std::min(socketName.size(), sizeof(address.sun_path) - 1 - offset);
    std::memcpy(address.sun_path + offset, socketName.data(), size);
    socklen_t length = socklen_t(offsetof(sockaddr_un, sun_path) + offset + size);
    bool connected = connect(fd, reinterpret_cast<sockaddr*>(&address), length) == 0;
    close(fd);
    return connected;
}

// Whether an X server listens at a local display (":N", ":N.S", "unix:N"),
// where its socket is /tmp/.X11-unix/XN, in the file system or in the
// abstract namespace; unknown for any other display name.
Listening x11ServerListening(const std::string& display, std::string& socketPath)
{
    size_t colon = display.rfind(':');
    if (colon == std::string::npos)
        return Listening::unknown;
    std::string host = display.substr(0, colon);
    std::string number = display.substr(colon + 1, display.find('.', colon) - colon - 1);
    if ((!host.empty() && host != "unix") || number.empty()
        || number.find_first_not_of("0123456789") != std::string::npos || number.size() > 5)
        return Listening::unknown;
    socketPath = "/tmp/.X11-unix/X" + number;
    return connects(socketPath, true) || connects(socketPath, false) ? Listening::yes
                                                                     : Listening::no;
}

std::string whyNoX11(const std::string& said)
{
    std::string display = environment("DISPLAY");
    std::string socketPath;
    switch (x11ServerListening(display, socketPath)) {
    case Listening::no:
        return "no X server at display '" + display + "' (nothing listens at " + socketPath + ")";
    case Listening::yes:
        return "the X server at display '" + display + "' refused the connection"
            + inBrackets(said.empty() ? "it gave no reason" : said);
    case Listening::unknown: break;
    }
    return "cannot connect to the X server at display '" + display + "'" + inBrackets(said);
}

std::string whyNoWayland(const std::string& said)
{
    return "cannot connect to the Wayland compositor '" + environment("WAYLAND_DISPLAY") + "'"
        + inBrackets(said);
}

std::string whyNot(const std::string& driver, const std::string& said)
{
    if (driver == "x11")
        return whyNoX11(said);
    if (driver == "wayland")
        return whyNoWayland(said);
    // Only a driver the user asked for in SDL_VIDEODRIVER gets here.
    return "SDL_VIDEODRIVER asks for '" + driver + "', which did not start"
        + inBrackets(said.empty() ? SDL_GetError() : said);
}

void report(const char* reason)
{
    std::fprintf(stderr, "%s: cannot open a window: %s\n", program_invocation_short_name, reason);
}

}  // namespace

namespace sdl {

bool initVideo()
{
    // Ctrl+C in a terminal must stop the program, not fake a close.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    std::string asked = environment("SDL_VIDEODRIVER");
    std::vector<std::string> drivers;
    if (!asked.empty()) {
        drivers.push_back(asked);
    } else {
        // In SDL's own order; each only where the session names its display.
        if (!environment("DISPLAY").empty())
            drivers.push_back("x11");
        if (!environment("WAYLAND_DISPLAY").empty())
            drivers.push_back("wayland");
    }
    if (drivers.empty()) {
        report("no display is set (neither DISPLAY nor WAYLAND_DISPLAY); start it from a "
               "desktop session");
        return false;
    }

    std::string reasons;
    for (const std::string& driver : drivers) {
        if (asked.empty())
            SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, driver.c_str(), SDL_HINT_OVERRIDE);
        StderrCapture capture;
        // Xlib's own handler would end the process on a connection lost
        // while SDL starts, its message held back with the rest.
        if (driver == "x11")
            sdl::x11::catchLossWhileStarting(capture.original());
        errno = 0;
        bool opened = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
        if (driver == "x11")
            sdl::x11::catchLossWhileStarting(STDERR_FILENO);  // the capture ends below
        // An allocation that failed on the way (Xlib's connection, SDL's
        // own) is the cause, whatever the driver then makes of it.
        bool outOfMemory = !opened && (errno == ENOMEM || sdl::outOfMemory(SDL_GetError()));
        if (outOfMemory) {
            capture.restore();
            report("the program ran out of memory");  // allocating nothing
            return false;
        }
        std::string said = capture.text();
        if (opened) {
            std::fputs(said.c_str(), stderr);
            return true;
        }
        reasons += (reasons.empty() ? "" : "; ") + whyNot(driver, oneLine(said));
    }
    report(reasons.c_str());
    return false;
}

void reportNoWindow(const char* reason)
{
    report(reason);
}

bool outOfMemory(const char* said)
{
    // SDL's own words for it, asked of SDL.
    char saved[256];
    SDL_strlcpy(saved, said, sizeof(saved));
    SDL_Error(SDL_ENOMEM);
    bool same = std::strcmp(SDL_GetError(), saved) == 0;
    SDL_SetError("%s", saved);
    return same;
}

}  // namespace sdl
