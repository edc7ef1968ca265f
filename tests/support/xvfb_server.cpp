/*
 * Starts Xvfb as a child process and waits on a pipe for the display number it picked, which
 * becomes the display name. A separate function writes an authority file with a random cookie for
 * servers that should demand one.
 */
#include "xvfb_server.h"

#include <X11/Xauth.h>
#include <unistd.h>

#include <cstdio>
#include <random>
#include <stdexcept>

XvfbServer::XvfbServer(
    const std::string& logPath, const std::vector<std::string>& extraArguments, int depth)
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        throw std::runtime_error("pipe failed");
    ProcessOptions options;
    options.outputPath = logPath;
    options.keepFds = {pipeFds[1]};
    // -displayfd: the server picks a free display and writes its number.
    std::vector<std::string> argv{"Xvfb", "-displayfd", std::to_string(pipeFds[1]), "-screen", "0",
        "1024x768x" + std::to_string(depth), "-nolisten", "tcp"};
    argv.insert(argv.end(), extraArguments.begin(), extraArguments.end());
    process_ = std::make_unique<ChildProcess>(argv, options);
    // The parent's copy of the write end has to go: while it stayed open, a server that died early
    // would never produce an end of file, and the read loop below would block forever.
    close(pipeFds[1]);
    std::string number;
    char c;
    while (read(pipeFds[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(pipeFds[0]);
    if (number.empty())
        throw std::runtime_error("Xvfb did not start: " + readFile(logPath));
    display_ = ":" + number;
}

void writeCookieFile(const std::string& path)
{
    std::random_device random;
    char cookie[16];
    for (char& byte : cookie)
        byte = char(random());
    char address[] = "", number[] = "", name[] = "MIT-MAGIC-COOKIE-1";
    Xauth entry{};
    entry.family = FamilyWild;
    entry.address = address;
    entry.number = number;
    entry.name = name;
    entry.name_length = sizeof(name) - 1;
    entry.data = cookie;
    entry.data_length = sizeof(cookie);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    bool written = file && XauWriteAuth(file, &entry) == 1;
    // Buffered data may reach the disk only on closing, so a failed close counts as a failed
    // write.
    if (file && std::fclose(file) != 0)
        written = false;
    if (!written)
        throw std::runtime_error("cannot write the authority file " + path);
}
