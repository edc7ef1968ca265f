// Stands in for the C runtime's start-up of a windowed program: WinMain is
// called once and its result becomes the process's exit code. Before that,
// as a command-line program on this host is expected to, it answers --help
// and --version, and refuses other options and any argument, without opening
// anything.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const char* const PROGRAM = "quorvell";

void printHelp()
{
    std::printf("%s [--help | --version]: opens a window in which a blue, green and red "
                "triangle spins.\n"
                "Close the window (its close button, or Alt+F4) to end it.\n",
        PROGRAM);
}

// The first option decides: help or the version, exit 0; any other, exit 2.
// "--" ends the options. The program takes no arguments, so with no option a
// word is refused too, exit 2, before anything opens. -1: nothing to answer.
int answerOption(int argc, char** argv)
{
    int firstWord = 0;
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        if (std::strcmp(argument, "--") == 0) {
            if (!firstWord && i + 1 < argc)
                firstWord = i + 1;
            break;
        }
        if (argument[0] != '-' || argument[1] == '\0') {
            if (!firstWord)
                firstWord = i;
            continue;
        }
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
    if (firstWord) {
        std::fprintf(stderr, "%s: unexpected argument '%s': it takes none; '%s --help' says so\n",
            PROGRAM, argv[firstWord], PROGRAM);
        return 2;
    }
    return -1;
}

}  // namespace

int main(int argc, char** argv)
{
    int answered = answerOption(argc, argv);
    if (answered >= 0)
        return answered;
    // The module's base address is what Windows hands over as the instance;
    // the command line after the program's name is empty, as nothing else
    // is accepted.
    static char moduleBase;
    HINSTANCE instance = reinterpret_cast<HINSTANCE>(&moduleBase);
    char commandLine[] = "";
    std::exit(WinMain(instance, nullptr, commandLine, SW_SHOWDEFAULT));
}
