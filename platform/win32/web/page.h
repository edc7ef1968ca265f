// What the page (page.js) does for the program: its frames, their events,
// its dialogs and console, and the turns the program gives the browser.
// Calls marked "yields" return only after the browser has had its turn:
// the program's loop never returns to the browser by itself.
#pragma once

#include <cstdint>

extern "C" {

// A frame in the page for a window, hidden until shown, with a canvas of the
// client area's size at the client area's place; 0 where the page gives no
// 2D canvas context (nothing is left in the page then).
int quorvell_page_open_window(const char* title, int left, int top, int width, int height);
void quorvell_page_show_window(int id);
void quorvell_page_close_window(int id);
// Puts a client area's pixels (R, G, B, A bytes, row by row, no gaps) into
// the window's canvas, which takes that size first where it has another.
void quorvell_page_put_frame(int id, const uint8_t* rgba, int width, int height);
// A window's frame that has nothing to show (its window minimised or hidden).
void quorvell_page_skip_frame(int id);

// The next thing the person did to a frame, oldest first: a PageEvent kind,
// with the frame's id and, for a resize, the client area's new size.
int quorvell_page_next_event(int* id, int* width, int* height);

// Yields until the display's next frame (requestAnimationFrame): never while
// the page is hidden.
void quorvell_page_wait_for_display();
// Yields, and is back as soon as the browser has done what was waiting.
void quorvell_page_yield();
// Whether the page is hidden (its tab in the background, its window
// minimised), and whether it was asked to show frames as fast as they come
// (?unpaced, for measuring).
int quorvell_page_hidden();
int quorvell_page_unpaced();

// A dialog in the page, over everything else, until its OK is pressed.
// Yields.
void quorvell_page_message_box(const char* caption, const char* text);
// A line in the browser's console.
void quorvell_page_console(const char* text);
// Whether the page asked for the call trace (?trace).
int quorvell_page_trace_asked();
// The program has ended with `code`: the page says so.
void quorvell_page_ended(int code);
}

enum PageEvent {
    PAGE_NO_EVENT = 0,
    PAGE_CLOSE = 1,
    PAGE_RESIZE = 2,
    PAGE_HIDDEN = 3,
    PAGE_SHOWN = 4
};
