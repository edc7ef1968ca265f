// Stands in for the C runtime's start-up of a windowed program in a page:
// WinMain is called once, with no command line (a page has none), and the
// page then says that the program ended and with which exit code. The call
// trace is recorded from the start when the page asks for it (?trace).
#include <windows.h>

#include "call_trace.h"
#include "page.h"
#include "page_turn.h"

int main()
{
    if (quorvell_page_trace_asked())
        trace::start();
    // The module's base address is what Windows hands over as the instance.
    static char moduleBase;
    char commandLine[] = "";
    int code
        = WinMain(reinterpret_cast<HINSTANCE>(&moduleBase), nullptr, commandLine, SW_SHOWDEFAULT);
    page::flushTrace();
    trace::stop();
    quorvell_page_ended(code);
    return code;
}
