#!/usr/bin/python3
"""The page's figures, in one run on this machine: the page's frame drawn as
fast as it comes (?unpaced) in headless chromium beside the native program's
frame on the headless backend; the time from the page's load to its first
frame, on a first load and once the browser has the page cached; and the
download's size, gzipped.

  page_bench.py --page <quorvell.html> --native <headless_frame_times> --zip <web zip>
"""
import argparse
import gzip
import os
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "web"))
from page_test import Server, browser, wait_until  # noqa: E402

BLOCKS = 5


def native_frame_ms(tool):
    out = subprocess.run([tool, str(BLOCKS), "1000"], check=True, capture_output=True, text=True,
                         timeout=300).stdout
    return [float(line) for line in out.split()]


def page_frame_ms(driver, url):
    # Timed over blocks of a second: the page's clock has a coarse grain.
    driver.get(url + "?unpaced")
    sample = lambda: driver.execute_script("return [quorvellPage.frames, quorvellPage.lastFrameAt];")
    wait_until(lambda: sample()[0] > 200, "200 frames")
    blocks = []
    for _ in range(BLOCKS):
        before = sample()
        time.sleep(1)
        after = sample()
        frames = after[0] - before[0]
        blocks.append((after[1] - before[1]) / frames)
    return blocks


def first_frame_ms(driver, url):
    driver.get(url)
    wait_until(lambda: driver.execute_script("return quorvellPage.firstFrameAt"), "a first frame")
    return driver.execute_script("return quorvellPage.firstFrameAt")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--page", required=True)
    parser.add_argument("--native", required=True)
    parser.add_argument("--zip", required=True)
    args = parser.parse_args()
    folder, name = os.path.split(os.path.abspath(args.page))

    native = native_frame_ms(args.native)
    with tempfile.TemporaryDirectory() as profile, Server(folder) as server:
        driver = browser(profile)
        try:
            url = server.url(name)
            first = first_frame_ms(driver, url)
            cached = [first_frame_ms(driver, url) for _ in range(5)]
            from_disk = [first_frame_ms(driver, "file://" + os.path.abspath(args.page))
                         for _ in range(5)]
            page = page_frame_ms(driver, url)
        finally:
            driver.quit()

    n = statistics.median(native)
    whole = page
    p = statistics.median(whole)
    print(f"== The page beside the native program, medians of {BLOCKS} blocks")
    print(f"native headless frame        {n:8.3f} ms   (blocks of 1000 frames: "
          + " ".join(f"{v:.3f}" for v in native) + ")")
    print(f"page frame, ?unpaced         {p:8.3f} ms   (blocks of 1 s: "
          + " ".join(f"{v:.3f}" for v in whole) + ")")
    print(f"page / native                {p / n:8.2f}")
    print()
    print("== Page load to its first frame (performance.now() at the first frame)")
    print(f"first load, served           {first:8.1f} ms")
    print(f"cached, served (median of 5) {statistics.median(cached):8.1f} ms")
    print(f"from disk (median of 5)      {statistics.median(from_disk):8.1f} ms")
    print()
    page_bytes = open(args.page, "rb").read()
    print("== Size")
    print(f"page                         {len(page_bytes) / 1000:8.1f} kB")
    print(f"page, gzipped (-9)           {len(gzip.compress(page_bytes, 9)) / 1000:8.1f} kB")
    if os.path.isfile(args.zip):
        print(f"download ({os.path.basename(args.zip)}) {os.path.getsize(args.zip) / 1000:8.1f} kB")
    else:
        print(f"download: none at {args.zip} (cpack --preset web makes it)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
