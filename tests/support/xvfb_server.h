// A private X server on a display nobody else uses, ended with the object.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "child_process.h"

class XvfbServer {
public:
    // `logPath` receives the server's output; `extraArguments` follow the
    // usual ones ({"-extension", "GLX"}: a server without OpenGL). The
    // screen is 1024 x 768 at `depth` bits a pixel (16: five, six and five
    // bits of red, green and blue).
    explicit XvfbServer(const std::string& logPath,
        const std::vector<std::string>& extraArguments = {}, int depth = 24);

    const std::string& display() const { return display_; }

private:
    std::unique_ptr<ChildProcess> process_;
    std::string display_;
};

// Writes an authority file holding one random cookie: a server given it with
// -auth refuses every client that does not present that cookie.
void writeCookieFile(const std::string& path);
