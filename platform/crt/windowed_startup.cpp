// Stands in for the C runtime's start-up of a windowed program: WinMain is
// called once and its result becomes the process's exit code. Before that,
// as a command-line program on this host is expected to, it answers --help
// and --version (and refuses other options) without opening anything.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const char* const PROGRAM = "quorvell";

void printHelp()
{
    std::printf("%s [--help | --version]: opens a window in which a blue, green and red "
                "triangle spins.\n"
                "Close the window (its close button, or Alt+F4) to end it.\n",
        PROGRAM);
}

// The first argument that is an option decides: help or the version, exit
// 0; anything else, exit 2. Words that are not options go to WinMain, which
// ignores them as the Windows program does. -1: no option.
int answerOption(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        if (argument[0] != '-' || argument[1] == '\0')
            continue;
        if (std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0) {
            printHelp();
            return 0;
        }
        if (std::strcmp(argument, "--version") == 0) {
            std::printf("%s %s\n", PROGRAM, QUORVELL_VERSION);
            return 0;
        }
        std::fprintf(stderr, "%s: unknown option '%s'; '%s --help' says what it takes\n", PROGRAM,
            argument, PROGRAM);
        return 2;
    }
    return -1;
}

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
    int answered = answerOption(argc, argv);
    if (answered >= 0)
        return answered;
    // The module's base address is what Windows hands over as the instance.
    static char moduleBase;
    HINSTANCE instance = reinterpret_cast<HINSTANCE>(&moduleBase);
    std::string commandLine = commandLineAfterProgramName(argc, argv);
    std::exit(WinMain(instance, nullptr, commandLine.data(), SW_SHOWDEFAULT));
}
