// The one place where the program gives the browser its turn: before each
// turn the call trace recorded since the last (when the page asked for it)
// goes to the browser's console.
#pragma once

namespace page {

enum class Turn {
    untilDisplay,  // back at the display's next frame
    atOnce,  // back as soon as the browser has done what was waiting
};

void takeTurn(Turn turn);
// Milliseconds since the last turn.
double sinceLastTurn();
// The call trace recorded so far, to the browser's console.
void flushTrace();

}  // namespace page
