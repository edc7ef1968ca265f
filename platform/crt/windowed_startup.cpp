// Stands in for the C runtime's start-up of a windowed program: WinMain is
// called once and its result becomes the process's exit code.
#include <windows.h>

#include <cstdlib>
#include <string>

namespace {

// The command line after the program's name, arguments quoted where they
// hold spaces, as the launcher would have passed them.
std::string commandLineAfterProgramName(int argc, char** argv)
{
    std::string line;
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        if (i > 1)
            line += ' ';
        line
            += argument.find_first_of(" \t") == std::string::npos ? argument : '"' + argument + '"';
    }
    return line;
}

}  // namespace

int main(int argc, char** argv)
{
    // The module's base address is what Windows hands over as the instance.
    static char moduleBase;
    HINSTANCE instance = reinterpret_cast<HINSTANCE>(&moduleBase);
    std::string commandLine = commandLineAfterProgramName(argc, argv);
    std::exit(WinMain(instance, nullptr, commandLine.data(), SW_SHOWDEFAULT));
}
