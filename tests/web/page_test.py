#!/usr/bin/python3
"""The page in a real browser: Debian's chromium, headless, driven through
chromium-driver. Each case is one row of CASES; CTest runs one row per entry.

  page_test.py --page <quorvell.html> --zip <the web download> --pages <tests' own pages>
               --hashes <headless_frame_hashes> --out <scratch folder> --shots <folder> <case>

The pictures are compared with the native program's on the headless backend,
computed by headless_frame_hashes in the same run. The page is served on
127.0.0.1 at a free port, except in the row that opens it from disk, unpacked
from the download.
"""
import argparse
import functools
import http.server
import os
import pathlib
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import zipfile

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.common.exceptions import TimeoutException
from selenium.webdriver.common.by import By

CLIENT = (792, 573)  # an 800 x 600 window less the frame and caption
WAIT = 20  # seconds, at most, for anything a row waits for


class Failed(Exception):
    pass


def check(condition, what):
    if not condition:
        raise Failed(what)


def wait_until(probe, what, timeout=WAIT):
    """probe's first true result, within timeout seconds, or a failure
    saying what was awaited and what was last seen."""
    deadline = time.monotonic() + timeout
    seen = None
    while True:
        seen = probe()
        if seen:
            return seen
        if time.monotonic() > deadline:
            raise Failed(f"waited {timeout} s for {what}")
        time.sleep(0.05)


class Server:
    """The page's folder over HTTP, on 127.0.0.1 only, at a port the system picks."""

    def __init__(self, folder):
        handler = functools.partial(Quiet, directory=folder)
        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)

    def __enter__(self):
        self.thread.start()
        return self

    def __exit__(self, *exc):
        self.httpd.shutdown()
        self.httpd.server_close()

    def url(self, name):
        return f"http://127.0.0.1:{self.httpd.server_address[1]}/{name}"


class Quiet(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def browser(profile):
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for argument in ("--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                     "--disable-background-networking", "--disable-component-update",
                     "--disable-sync", "--window-size=1280,900", f"--user-data-dir={profile}"):
        options.add_argument(argument)
    # Chromium's sandbox cannot start as root.
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    # The driver and the browser in a session of their own, which the
    # watchdog can end whole.
    service = Service("/usr/bin/chromedriver", popen_kw={"start_new_session": True})
    return webdriver.Chrome(service=service, options=options)


ROW_LIMIT = 60  # seconds for a whole row, inside CTest's timeout


def watchdog(driver, case):
    """Ends the row, the driver and the browser with it, once it has run
    ROW_LIMIT seconds: a page that never gives the browser a turn leaves the
    driver waiting on it for good."""
    session = driver.service.process.pid

    def expire():
        print(f"{case}: FAILED: the page did not answer within {ROW_LIMIT} s"
              " (does it ever give the browser a turn?)", file=sys.stderr, flush=True)
        try:
            os.killpg(session, signal.SIGKILL)
        finally:
            os._exit(1)

    timer = threading.Timer(ROW_LIMIT, expire)
    timer.daemon = True
    timer.start()
    return timer


class Page:
    def __init__(self, driver, args):
        self.driver = driver
        self.args = args

    def state(self, key):
        return self.driver.execute_script(f"return globalThis.quorvellPage && quorvellPage.{key}")

    def frames(self):
        return self.state("frames") or 0

    def next_picture(self):
        """The next frame put into the canvas: its number, size and hash."""
        return self.driver.execute_async_script(
            "quorvellPage.hashNextFrame().then(arguments[arguments.length - 1]);")

    def canvas(self):
        return self.driver.find_element(By.CSS_SELECTOR, "canvas.quorvell-client")

    def console_errors(self):
        return [e for e in self.driver.get_log("browser") if e["level"] == "SEVERE"]

    def native(self, frames, client=None):
        """{frame: (width, height, hash)} of the native headless program."""
        command = [self.args.hashes] + (["--client", f"{client[0]}x{client[1]}"] if client else [])
        out = subprocess.run(command + [str(n) for n in frames], check=True, capture_output=True,
                             text=True, timeout=60).stdout
        pictures = {}
        for line in out.splitlines():
            frame, size, digest = line.split()
            width, height = size.split("x")
            pictures[int(frame)] = (int(width), int(height), digest)
        check(sorted(pictures) == sorted(frames), f"the native program gave frames {sorted(pictures)}")
        return pictures


def same_picture(page_picture, native_picture, frame):
    got = (page_picture["width"], page_picture["height"], page_picture["hash"])
    check(got == native_picture,
          f"frame {frame}: expected {native_picture[0]}x{native_picture[1]} hash {native_picture[2]}"
          f" as the native headless frame, got {got[0]}x{got[1]} hash {got[2]}")


def shows_the_window(page):
    check(page.driver.title == "D3D9 Quorvell", f"the page's title is {page.driver.title!r}")
    caption = page.driver.find_element(By.CSS_SELECTOR, ".quorvell-frame .quorvell-title").text
    check(caption == "D3D9 Quorvell", f"the caption is {caption!r}")
    canvas = page.canvas()
    wait_until(page.frames, "a first frame")
    size = (int(canvas.get_attribute("width")), int(canvas.get_attribute("height")))
    check(size == CLIENT, f"the canvas is {size[0]} x {size[1]}, not 792 x 573")
    shown = (canvas.size["width"], canvas.size["height"])
    check(shown == CLIENT, f"the canvas is shown at {shown[0]} x {shown[1]}")
    # The client area where the window's would be: at (0, 0), less the
    # frame and caption.
    place = (canvas.location["x"], canvas.location["y"])
    check(place == (4, 23), f"the client area is at {place}, not (4, 23)")


# Through the first quarter turn, edge-on (0.05 * 31.4 = pi / 2), the back
# face (pi) and edge-on again, and past the angle's wrap at 2 pi.
PICTURE_FRAMES = [1, 20, 31, 32, 63, 94, 126]


def draws_the_native_frames(page):
    native = page.native(PICTURE_FRAMES)
    wait_until(lambda: page.frames() > PICTURE_FRAMES[-1], f"frame {PICTURE_FRAMES[-1]}")
    hashes = page.state("hashes")
    for frame in PICTURE_FRAMES:
        same_picture(hashes[str(frame)], native[frame], frame)


def spins_paced(page):
    wait_until(lambda: page.frames() > 5, "the first frames")
    first = page.next_picture()
    time.sleep(1)
    second = page.next_picture()
    check(first["hash"] != second["hash"],
          f"frames {first['frame']} and {second['frame']}, a second apart, are the same picture")
    # At the display's rate (60 a second in headless chromium), not as fast
    # as frames can be drawn, which is hundreds a second here.
    start, began = page.frames(), time.monotonic()
    time.sleep(2)
    rate = (page.frames() - start) / (time.monotonic() - began)
    check(10 <= rate <= 130, f"{rate:.0f} frames a second, not the display's rate")


def follows_a_resize(page):
    wait_until(lambda: page.frames() > 5, "the first frames")
    handle = page.driver.find_element(By.CSS_SELECTOR, ".quorvell-handle")
    ActionChains(page.driver).move_to_element(handle).click_and_hold() \
        .move_by_offset(-100, -80).move_by_offset(-92, -93).release().perform()
    target = (600, 400)
    wait_until(lambda: page.state("clientWidth") == target[0] and page.state("clientHeight") == target[1],
               "a frame at 600 x 400")
    picture = page.next_picture()
    canvas = page.canvas()
    shown = (canvas.size["width"], canvas.size["height"])
    check(shown == target, f"the canvas is shown at {shown[0]} x {shown[1]} after the drag")
    frame = page.driver.find_element(By.CSS_SELECTOR, ".quorvell-frame")
    outer = (frame.size["width"], frame.size["height"])
    check(outer == (608, 427), f"the window's frame is {outer[0]} x {outer[1]}, not 608 x 427")
    same_picture(picture, page.native([picture["frame"]], target)[picture["frame"]], picture["frame"])


# WM_SIZE posted with SIZE_MINIMIZED, then with SIZE_RESTORED and the client
# area's size (573 << 16 | 792), as the call trace writes them.
MINIMIZED = "PostMessageA(hwnd#1, 0x5, 1, 0)"
RESTORED = "PostMessageA(hwnd#1, 0x5, 0, 37552920)"


def stops_while_hidden(page, traced):
    wait_until(lambda: page.frames() > 5, "the first frames")
    page.driver.minimize_window()
    wait_until(lambda: page.driver.execute_script("return document.hidden"), "the page hidden")
    # Frames presented into a minimised window show nothing, but count.
    presents = lambda: page.frames() + page.state("skipped")
    time.sleep(0.2)
    hidden, hidden_presents = page.frames(), presents()
    time.sleep(1)
    check(presents() == hidden_presents,
          f"{presents() - hidden_presents} frames presented while the page was hidden")
    page.driver.maximize_window()
    wait_until(lambda: page.frames() > hidden + 5, "frames once the page was shown again")
    first = page.next_picture()
    second = page.next_picture()
    check(first["hash"] != second["hash"], "the triangle does not spin once shown again")
    if traced:
        lines = [e["message"] for e in page.driver.get_log("browser")]
        minimized = [i for i, line in enumerate(lines) if MINIMIZED in line]
        restored = [i for i, line in enumerate(lines) if RESTORED in line]
        check(minimized and restored and minimized[0] < restored[-1],
              f"the trace has no {MINIMIZED} followed by {RESTORED}")


def closes_with_exit_code_0(page):
    wait_until(lambda: page.frames() > 5, "the first frames")
    page.driver.find_element(By.CSS_SELECTOR, ".quorvell-frame .quorvell-close").click()
    wait_until(lambda: page.state("ended"), "the program to end")
    check(page.state("exitCode") == 0, f"exit code {page.state('exitCode')}")
    status = page.driver.find_element(By.ID, "quorvell-status")
    check(status.is_displayed() and "exit code 0" in status.text, f"the page says {status.text!r}")
    check(not page.driver.find_elements(By.CSS_SELECTOR, ".quorvell-frame"), "the window is still there")
    ended = page.frames()
    time.sleep(0.5)
    check(page.frames() == ended, "frames go on after the program ended")
    errors = page.console_errors()
    check(not errors, f"the console has errors: {errors}")


def traces_to_the_console(page):
    wait_until(lambda: page.frames() > 30, "frame 30")
    page.driver.find_element(By.CSS_SELECTOR, ".quorvell-frame .quorvell-close").click()
    wait_until(lambda: page.state("ended"), "the program to end")
    lines = [e["message"] for e in page.driver.get_log("browser")]
    check(any("CreateWindowExA(" in line and "D3D9 Quorvell" in line for line in lines),
          "the console has no CreateWindowExA of the window")
    check(any("DestroyWindow(hwnd#1)" in line for line in lines), "the console has no DestroyWindow")
    # One Present a frame: a turn taken in a function the build left
    # uninstrumented would run the rest of that function twice.
    presents = sum(".Present(" in line for line in lines)
    check(presents == page.frames(), f"{presents} Present calls traced for {page.frames()} frames")


def setup_failure_dialog(page):
    # The page is reloaded by the row with a canvas that gives no 2D context.
    dialog = wait_until(lambda: page.driver.find_elements(By.CSS_SELECTOR, ".quorvell-dialog"),
                        "the dialog")[0]
    caption = dialog.find_element(By.CSS_SELECTOR, ".quorvell-caption").text
    check(caption == "D3D9 Quorvell", f"the dialog's caption is {caption!r}")
    text = dialog.find_element(By.CSS_SELECTOR, ".quorvell-message").text
    check(text.startswith("Quorvell cannot start:"), f"the dialog says {text!r}")
    # The dialog holds the program until it is answered.
    time.sleep(0.5)
    check(page.state("ended") is False, "the program ended before the dialog was answered")
    dialog.find_element(By.CSS_SELECTOR, ".quorvell-ok").click()
    wait_until(lambda: page.state("ended"), "the program to end")
    check(page.state("exitCode") == 1, f"exit code {page.state('exitCode')}, not 1")
    check(page.frames() == 0, f"{page.frames()} frames presented")
    status = page.driver.find_element(By.ID, "quorvell-status").text
    check("exit code 1" in status, f"the page says {status!r}")
    # The program's debug line goes to the console.
    lines = [e["message"] for e in page.driver.get_log("browser")]
    check(any("Quorvell: CreateWindowExA failed" in line for line in lines),
          f"the console has no debug line of the failure: {lines}")


def draws_from_disk(page):
    native = page.native([30])
    wait_until(lambda: page.frames() > 30, "frame 30")
    same_picture(page.state("hashes")["30"], native[30], 30)


DOWNLOAD = ["LICENSE", "README.txt", "quorvell.html"]


def unpacked_download(args):
    """The download unpacked as a person would, into a folder whose name has
    spaces and letters beyond ASCII: the page in it, which is the built one."""
    check(os.path.isfile(args.zip), f"there is no download at {args.zip}: cpack --preset web makes it")
    with zipfile.ZipFile(args.zip) as download:
        names = sorted(download.namelist())
        check(names == DOWNLOAD, f"the download holds {names}, not {DOWNLOAD}")
        folder = os.path.join(args.out, "Zoë Müller", "Downloads", "Quorvell 1.0 web")
        shutil.rmtree(folder, ignore_errors=True)
        download.extractall(folder)
    page = os.path.join(folder, "quorvell.html")
    with open(page, "rb") as unpacked, open(args.page, "rb") as built:
        check(unpacked.read() == built.read(), "the download's page is not the built one")
    with open(os.path.join(folder, "README.txt"), encoding="utf-8") as readme:
        lines = readme.read().splitlines()
    check(len(lines) == 3 and lines[0].startswith("Quorvell "), f"the README is {lines}")
    return page


def closes_without_a_frame(page):
    # Nothing is ever presented: only the empty queue gives the browser its
    # turns, and so lets it run the close button at all.
    close = wait_until(lambda: page.driver.find_elements(By.CSS_SELECTOR, ".quorvell-close"),
                       "the window")[0]
    time.sleep(0.3)
    close.click()
    wait_until(lambda: page.state("ended"), "the program to end")
    check(page.state("exitCode") == 0, f"exit code {page.state('exitCode')}")
    check(page.frames() == 0, f"{page.frames()} frames from a program that presents none")


NO_2D_CONTEXT = "HTMLCanvasElement.prototype.getContext = function() { return null; };"

# name: (what it checks, query, the page from the unpacked download on disk,
#        script run before the page's own[, another program's page])
CASES = {
    "window": (shows_the_window, "", False, None),
    "picture": (draws_the_native_frames, "?hash=" + ",".join(map(str, PICTURE_FRAMES)), False, None),
    "spins_paced": (spins_paced, "", False, None),
    "resize": (follows_a_resize, "", False, None),
    "hidden_shown": (lambda page: stops_while_hidden(page, True), "?trace", False, None),
    # Shown frames as fast as they come: hidden, none at all still.
    "hidden_unpaced": (lambda page: stops_while_hidden(page, False), "?unpaced", False, None),
    "close": (closes_with_exit_code_0, "", False, None),
    "trace": (traces_to_the_console, "?trace", False, None),
    "setup_failure": (setup_failure_dialog, "", False, NO_2D_CONTEXT),
    "file_url": (draws_from_disk, "?hash=30", True, None),
    "never_presents": (closes_without_a_frame, "", False, None, "never_presents"),
}


def run(args):
    row, query, from_disk, before, *other = CASES[args.case]
    path = os.path.join(args.pages, other[0] + ".html") if other else args.page
    check(os.path.isfile(path), f"there is no page at {path}: build the web preset first"
          " (cmake --workflow --preset web-download)")
    folder, name = os.path.split(os.path.abspath(path))
    os.makedirs(args.out, exist_ok=True)
    on_disk = unpacked_download(args) if from_disk else None
    with tempfile.TemporaryDirectory(dir=args.out) as profile, Server(folder) as server:
        driver = browser(profile)
        timer = watchdog(driver, args.case)
        try:
            # A page that never gives the browser a turn answers nothing:
            # the row fails in its own time rather than CTest's.
            driver.set_script_timeout(WAIT)
            driver.set_page_load_timeout(WAIT)
            if before:
                driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": before})
            url = (pathlib.Path(on_disk).as_uri() if on_disk else server.url(name)) + query
            driver.get(url)
            try:
                row(Page(driver, args))
            except Exception:
                os.makedirs(args.shots, exist_ok=True)
                shot = os.path.join(args.shots, f"{args.case}.png")
                driver.save_screenshot(shot)
                print(f"the page as it was: {shot}", file=sys.stderr)
                raise
        finally:
            driver.quit()
            timer.cancel()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--page", required=True)
    parser.add_argument("--hashes", required=True)
    parser.add_argument("--zip", required=True, help="the web download")
    parser.add_argument("--pages", required=True, help="the folder of the tests' own pages")
    parser.add_argument("--out", required=True, help="scratch: the profile, the unpacked download")
    parser.add_argument("--shots", required=True, help="where a failing row leaves a screenshot")
    parser.add_argument("case", choices=sorted(CASES))
    args = parser.parse_args()
    try:
        run(args)
    except TimeoutException as timeout:
        print(f"{args.case}: FAILED: the page did not answer within {WAIT} s ({timeout.msg})",
              file=sys.stderr)
        return 1
    except Failed as failure:
        print(f"{args.case}: FAILED: {failure}", file=sys.stderr)
        return 1
    print(f"{args.case}: passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
