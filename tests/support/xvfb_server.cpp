#include "xvfb_server.h"

#include <unistd.h>

#include <stdexcept>

XvfbServer::XvfbServer(const std::string& logPath)
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        throw std::runtime_error("pipe failed");
    ProcessOptions options;
    options.outputPath = logPath;
    options.keepFds = {pipeFds[1]};
    // -displayfd: the server picks a free display and writes its number.
    process_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(pipeFds[1]), "-screen", "0",
            "1024x768x24", "-nolisten", "tcp"},
        options);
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
