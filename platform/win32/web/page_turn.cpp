/*
 * Hands control to the browser and times the program's run since it came back, sending any
 * recorded call trace to the console first.
 */
#include "page_turn.h"

#include <emscripten.h>

#include <string>
#include <vector>

#include "call_trace.h"
#include "page.h"

namespace page {
namespace {

double lastTurn = 0;

}  // namespace

void flushTrace()
{
    if (!trace::recording)
        return;
    std::vector<std::string> lines = trace::stop();
    for (const std::string& line : lines)
        quorvell_page_console(line.c_str());
    trace::start();
}

void takeTurn(Turn turn)
{
    flushTrace();
    if (turn == Turn::untilDisplay)
        quorvell_page_wait_for_display();
    else
        quorvell_page_yield();
    // Read after the browser returns, so time spent waiting there is not counted.
    lastTurn = emscripten_get_now();
}

double sinceLastTurn()
{
    return emscripten_get_now() - lastTurn;
}

}  // namespace page
