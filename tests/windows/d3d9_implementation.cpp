/*
 * Picks the Direct3D 9 that tests run on from the environment, and judges from a log whether DXVK
 * was the one that drew. The names go both ways through d3d9Name, so parsing and printing cannot
 * disagree. A log is judged in order: presence, version, device. The first check to fail gives the
 * text.
 */
#include "d3d9_implementation.h"

#include <cstdlib>
#include <regex>
#include <stdexcept>

const std::vector<D3D9Implementation>& allD3D9Implementations()
{
    static const std::vector<D3D9Implementation> all{
        D3D9Implementation::wined3d, D3D9Implementation::dxvk};
    return all;
}

std::string d3d9Name(D3D9Implementation implementation)
{
    return implementation == D3D9Implementation::dxvk ? "dxvk" : "wined3d";
}

D3D9Implementation d3d9UnderTest()
{
    const char* chosen = std::getenv("QUORVELL_D3D9");
    if (!chosen || !*chosen)
        return D3D9Implementation::wined3d;
    for (D3D9Implementation implementation : allD3D9Implementations())
        if (d3d9Name(implementation) == chosen)
            return implementation;
    throw std::invalid_argument(
        std::string("QUORVELL_D3D9 is \"") + chosen + "\"; it must be wined3d or dxvk");
}

std::string dxvkRelease(const std::string& version)
{
    std::smatch m;
    if (!std::regex_search(version, m, std::regex(R"(^(?:\d+:)?(\d+(?:\.\d+)*))")))
        return "";
    std::string release = m[1];
    // "2.6.0" loses ".0" and becomes "2.6", and "2.0.0" becomes "2"; "2.10" keeps its zero, as its
    // last two characters are "10".
    while (release.size() > 2 && release.compare(release.size() - 2, 2, ".0") == 0)
        release.resize(release.size() - 2);
    return release;
}

std::string dxvkLogProblem(const std::string& logText, const std::string& packageVersion)
{
    if (logText.empty())
        return "DXVK wrote no log: the program ran on Wine's builtin d3d9, or never loaded d3d9";
    std::smatch m;
    // The digit is required because DXVK writes other lines that start the same way, such as
    // "DXVK: Graphics pipeline libraries supported".
    if (!std::regex_search(logText, m, std::regex(R"(DXVK: (\d\S*))")))
        return "DXVK's log names no version";
    if (dxvkRelease(m[1]) != dxvkRelease(packageVersion))
        return "DXVK's log names version " + m[1].str() + ", not the fetched package's "
            + packageVersion;
    // The leading newline means that a device on the log's very first line does not count.
    if (!std::regex_search(logText, m, std::regex(R"(\n\S+ +Device : (\S[^\r\n]*))")))
        return "DXVK's log names no Vulkan device: it found no adapter to draw on";
    return "";
}
