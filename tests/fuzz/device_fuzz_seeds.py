#!/usr/bin/env python3
"""Writes device_fuzz's named seeds: programs of calls that reach what hostile
input found (sizes a backend reports, a Present with no memory for its frame,
the trace of an Unlock), encoded as device_fuzz decodes its input. The
decoder takes integers from the end of the input, one byte after another with
the most significant first, and a lock's bytes from the front.

    tests/fuzz/device_fuzz_seeds.py      (rewrites corpus/device_fuzz/seed-*)

Keep the call numbers and the order of what each call decodes in step with
device_fuzz.cpp; a change there calls for running this again."""

import pathlib
import struct

# Program::call's choices, of 30.
CALLS = 30
CREATE_WINDOW, PUMP_MESSAGES, CREATE_DIRECT3D, CREATE_DEVICE = 0, 3, 4, 5
RESET, PRESENT, CREATE_VERTEX_BUFFER, LOCK, UNLOCK, CLEAR = 6, 7, 8, 9, 10, 12
BACKEND_EVENT, FAIL_NEXT_CALL, TRACE_ON_OR_OFF, REGISTER_CLASS = 22, 23, 24, 25
MESSAGE, RESIZE = 0, 1  # of ScriptedEvent::Kind

INT_MAX = 0x7FFFFFFF
WM_KEYDOWN, WM_MOUSEMOVE = 0x0100, 0x0200


class Program:
    def __init__(self):
        self.tail = []  # bytes in the order the decoder takes them from the end
        self.head = b""  # bytes the decoder takes from the front

    def byte(self, value):
        self.tail.append(value & 0xFF)
        return self

    def choose(self, n, value):
        assert 0 <= value < max(n, 1) and n <= 256
        if n > 1:
            self.byte(value)
        return self

    def dword(self, value):
        self.byte(0x80)  # any value rather than a likely one
        self.tail.extend(struct.pack(">I", value & 0xFFFFFFFF))
        return self

    def real(self, value):
        self.byte(0xC0)  # any bit pattern
        self.tail.extend(struct.pack(">f", value))
        return self

    def call(self, which):
        self.choose(CALLS, which)
        return self

    # The calls, decoded as device_fuzz decodes them; the program's handles
    # picked are always its first.
    def create_window(self, width, height):
        self.call(CREATE_WINDOW)
        for value in (0, 0, width, height, 0, 0x00CF0000):
            self.dword(value)
        return self

    def create_direct3d(self):
        self.call(CREATE_DIRECT3D).dword(32)
        return self

    def create_device(self, width, height, swap_effect, windows=1):
        self.call(CREATE_DEVICE)
        self.dword(0)  # adapter
        self.dword(1)  # HAL
        self.choose(windows + 2, 0)  # the focus window
        self.dword(0x20)  # software vertex processing
        self.parameters(width, height, swap_effect, windows)
        self.byte(1)  # with parameters
        self.byte(1)  # and a result
        return self

    def parameters(self, width, height, swap_effect, windows):
        for value in (width, height, 22, 1, 0, 0, swap_effect):
            self.dword(value)
        self.choose(windows + 2, 0)  # hDeviceWindow
        for value in (1, 0, 0, 0, 0, 0):  # windowed, no depth, flags, interval
            self.dword(value)

    def resize(self, width, height):
        self.call(BACKEND_EVENT).choose(5, RESIZE)
        self.dword(width)
        self.dword(height)
        return self

    def register_class(self, which):
        return self.call(REGISTER_CLASS).choose(3, which)

    def backend_message(self, message, w_param, l_param=0):
        self.call(BACKEND_EVENT).choose(5, MESSAGE)
        self.dword(message)
        self.dword(w_param)
        self.dword(l_param)
        return self

    def pump(self):
        return self.call(PUMP_MESSAGES)

    def clear(self, colour):
        self.call(CLEAR).choose(5, 0)
        self.byte(0)  # the rectangles given: none
        self.dword(1)  # D3DCLEAR_TARGET
        self.dword(colour)
        self.real(1.0)
        self.dword(0)
        return self

    def present(self, windows=1):
        self.call(PRESENT)
        for _ in range(4):
            self.dword(0)
        self.byte(1)  # no rectangle
        self.choose(windows + 2, windows)  # no window override
        return self

    def fail_next_call(self, n):
        self.call(FAIL_NEXT_CALL)
        if n <= 8:
            self.byte(1)  # one of the first eight
            self.choose(8, n - 1)
        else:
            self.byte(0)
            self.choose(256, n - 1)
        return self

    def trace_on_or_off(self):
        return self.call(TRACE_ON_OR_OFF)

    def create_vertex_buffer(self, length):
        self.call(CREATE_VERTEX_BUFFER)
        for value in (length, 0, 0x42, 1):  # managed pool
            self.dword(value)
        self.byte(1)  # with a result
        return self

    def lock(self, offset, size, content):
        self.call(LOCK)
        for value in (offset, size, 0):
            self.dword(value)
        self.byte(1)  # with a result
        self.head += content
        return self

    def unlock(self):
        return self.call(UNLOCK)

    def reset(self, width, height, windows=1):
        self.call(RESET).byte(1)  # with parameters
        self.parameters(width, height, 1, windows)
        return self

    def encoded(self):
        return self.head + bytes(reversed(self.tail))


def window_and_device(width=800, height=600, swap_effect=1, window=(808, 627)):
    return Program().create_window(*window).create_direct3d().create_device(
        width, height, swap_effect)


def mouse_moves_then_a_key(moves):
    program = Program().create_window(808, 627)
    for _ in range(moves):
        program.backend_message(WM_MOUSEMOVE, 0)
    return program.backend_message(WM_KEYDOWN, ord("A"))


SEEDS = {
    # The backend reports a client area of INT_MAX x INT_MAX.
    "seed-backend-client-int-max": Program().create_window(808, 627).resize(INT_MAX, INT_MAX).pump(),
    # 16384 x 16384, past the window system's limit, then a Present.
    "seed-backend-client-16384-present": window_and_device()
    .resize(16384, 16384)
    .pump()
    .clear(0xFF336699)
    .present(),
    # Near INT_MAX x INT_MAX, then a Present.
    "seed-backend-client-near-int-max-present": window_and_device()
    .resize(INT_MAX - 1, INT_MAX - 1)
    .pump()
    .present(),
    # A copy chain the size of its window, with memory for the back buffer
    # but not for the frame Present shows (the host tests hold the largest,
    # 8192 x 8192, which takes seconds under the sanitizers).
    "seed-present-copy-no-memory-for-the-frame": window_and_device(800, 600, 3)
    .clear(0xFF336699)
    .fail_next_call(1)
    .present(),
    # A 64 MiB buffer, the trace on, three Lock(0, 16) and Unlock.
    "seed-traced-unlock-of-16-bytes-of-64-mib": window_and_device()
    .create_vertex_buffer(64 << 20)
    .trace_on_or_off()
    .lock(0, 16, bytes(range(16)))
    .unlock()
    .lock(0, 16, bytes(range(16, 32)))
    .unlock()
    .lock(0, 16, bytes(range(32, 48)))
    .unlock(),
    # A resize to a size the stretch has no tables for, and a Present whose
    # first allocation (its trace line, which is lost) or fourth (the
    # stretch's) fails, with the trace on.
    **{
        f"seed-traced-resize-then-present-allocation-{n}-failing": window_and_device()
        .trace_on_or_off()
        .resize(1024, 768)
        .pump()
        .fail_next_call(n)
        .present()
        .present()
        for n in (1, 4)
    },
    # A key the user presses after nine mouse moves, in a drain whose first
    # allocation (a block of the queue for the key's message) or second (one
    # ahead of it for the key's character) fails.
    **{
        f"seed-drain-of-a-key-allocation-{n}-failing": mouse_moves_then_a_key(9)
        .fail_next_call(n)
        .pump()
        for n in (1, 2)
    },
    # A window whose native window cannot be had: its third allocation.
    "seed-create-window-no-memory-for-the-native-window": Program()
    .fail_next_call(3)
    .create_window(808, 627)
    .pump(),
    # Kept frames shown stretched in the program's window, cleared to one
    # colour and then another: the second present must write the whole
    # client, not only where triangles were.
    "seed-stretched-frames-of-two-clear-colours": window_and_device(window=(800, 600))
    .clear(0xFF336699)
    .present()
    .clear(0xFF996633)
    .present(),
    # Set-up with an allocation failing in each creation call, then Reset.
    "seed-creation-no-memory-then-reset": Program()
    .fail_next_call(1)
    .register_class(1)
    .fail_next_call(1)
    .create_window(808, 627)
    .fail_next_call(1)
    .create_direct3d()
    .fail_next_call(2)
    .create_device(800, 600, 1)
    .fail_next_call(1)
    .create_vertex_buffer(48)
    .fail_next_call(1)
    .reset(640, 480)
    .present(),
}


def main():
    corpus = pathlib.Path(__file__).resolve().parent / "corpus" / "device_fuzz"
    for old in corpus.glob("seed-*"):
        old.unlink()
    for name, program in SEEDS.items():
        (corpus / name).write_bytes(program.encoded())


if __name__ == "__main__":
    main()
