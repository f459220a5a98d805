#!/usr/bin/env python3
"""Browser test of the web build: headless Chromium plays the page with touch input.

Serves the build on 127.0.0.1, opens it in headless Chromium (software WebGL) and drives it
through the DevTools protocol: the page boots and draws, touches reach the game's input,
sound starts on the first touch, the settings store survives a reload and a browser
restart. Each check prints one line; the last line is "N passed, N failed".

Usage: web/browser_test.py --root build-web/web [--out DIR] [--keep-browser-profile]
"""
import argparse
import json
import os
import random
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import traceback

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cdp  # noqa: E402
import serve  # noqa: E402

GAME_W, GAME_H = 720, 1280  # the drawing buffer, in game pixels (origin bottom left)
BOOT_TIMEOUT = 120


class Checks:
    def __init__(self):
        self.passed = self.failed = 0

    def check(self, name, ok, detail=""):
        if ok:
            self.passed += 1
        else:
            self.failed += 1
        print("%s %s%s" % ("ok  " if ok else "FAIL", name, (": " + detail) if detail else ""), flush=True)
        return ok


class Page:
    """The game's page in one browser."""

    def __init__(self, browser, url):
        self.b = browser
        self.url = url

    def open(self, reload=False):
        # The old document is marked so the wait below only accepts the new one.
        self.b.eval("window.scOldDocument = true")
        start = time.time()
        if reload:
            self.b.reload()
        else:
            self.b.navigate(self.url)
        first = self.b.wait_for("!window.scOldDocument && typeof Module !== 'undefined' && Module.scFirstFrameMs",
                                timeout=BOOT_TIMEOUT)
        return first, time.time() - start

    def report(self):
        return json.loads(self.b.eval("JSON.stringify(Module.scReport())"))

    def frames(self):
        return self.b.eval("Module.scReport().frames")

    def wait_frames(self, n, timeout=20):
        target = self.frames() + n
        return self.b.wait_for("Module.scReport().frames >= %d" % target, timeout=timeout)

    def canvas_rect(self):
        r = json.loads(self.b.eval("JSON.stringify(Module.canvas.getBoundingClientRect())"))
        return r["left"], r["top"], r["width"], r["height"]

    def to_css(self, gx, gy):
        left, top, w, h = self.canvas_rect()
        return left + gx * w / GAME_W, top + (GAME_H - gy) * h / GAME_H

    def touch_path(self, points, step_frames=1):
        """Touch down at the first game point, move through the others, lift at the last."""
        x, y = self.to_css(*points[0])
        self.b.touch("touchStart", x, y)
        self.wait_frames(step_frames)
        for gx, gy in points[1:]:
            x, y = self.to_css(gx, gy)
            self.b.touch("touchMove", x, y)
            self.wait_frames(step_frames)
        self.b.touch("touchEnd")
        self.wait_frames(2)


def pixel_stats(shot, rect):
    """Distinct colours (4 bits a channel) and the share of the most common one, in rect."""
    width, height, rows = shot
    left, top, w, h = [int(round(v)) for v in rect]
    counts = {}
    total = 0
    for y in range(max(top, 0), min(top + h, height), 4):
        row = rows[y]
        for x in range(max(left, 0), min(left + w, width), 4):
            r, g, b = row[x]
            key = (r >> 4, g >> 4, b >> 4)
            counts[key] = counts.get(key, 0) + 1
            total += 1
    if not total:
        return 0, 1.0
    return len(counts), max(counts.values()) / total


def desktop_frame_ms(binary, out):
    """Milliseconds of work per frame of the desktop build on software GL (Mesa through SDL's
    offscreen EGL driver), over frames 60 to 360 of the same scenes the page shows."""
    env = dict(os.environ, SDL_VIDEODRIVER="offscreen", SDL_AUDIODRIVER="dummy")
    totals = []
    for frames in (60, 360):
        report = os.path.join(out, "desktop-%d.json" % frames)
        data = os.path.join(out, "desktop-data")
        subprocess.run([binary, "--frames", str(frames), "--report", report, "--mute", "--data-dir", data],
                       env=env, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)
        with open(report) as f:
            totals.append(json.load(f)["frameWorkSeconds"])
    return round(1000 * (totals[1] - totals[0]) / 300, 2)


def run(args):
    checks = Checks()
    os.makedirs(args.out, exist_ok=True)
    server = serve.make_server(args.root, 0)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    url = "http://127.0.0.1:%d/index.html" % server.server_address[1]
    profile = tempfile.mkdtemp(prefix="sc-browser-test-")
    open(os.path.join(args.out, "console.log"), "w").close()
    figures = {}
    browser = None
    try:
        browser = cdp.Browser(profile=profile)
        page = Page(browser, url)

        # --- boot and first frame ---
        first_ms, _ = page.open()
        checks.check("boot: the page draws its first frame", bool(first_ms),
                     "after %.0f ms" % first_ms if first_ms else "no frame in %d s" % BOOT_TIMEOUT)
        if not first_ms:
            return checks
        figures["firstFrameMs"] = round(first_ms)
        page.wait_frames(30)
        report = page.report()
        checks.check("boot: frames keep coming", report["frames"] >= 30, "%d frames" % report["frames"])
        checks.check("boot: the log has no errors", report["log"]["error"] == 0,
                     "%d errors; console: %s" % (report["log"]["error"],
                                                 [t for lvl, t in browser.console if lvl == "error"][-5:]))
        checks.check("boot: no uncaught page errors", not browser.errors, "; ".join(map(str, browser.errors[-3:])))

        # --- a rendered frame ---
        shot, png = browser.screenshot()
        with open(os.path.join(args.out, "boot.png"), "wb") as f:
            f.write(png)
        colours, dominant = pixel_stats(shot, page.canvas_rect())
        checks.check("render: the canvas shows a drawn scene", colours >= 6 and dominant < 0.95,
                     "%d colours, the most common covers %.0f%% (boot.png)" % (colours, 100 * dominant))

        # --- touch reaches the input system; sound starts on the first touch ---
        audio_before = browser.eval("Module.SDL2 && Module.SDL2.audioContext ? Module.SDL2.audioContext.state : 'none'")
        before = page.report()["input"]
        page.touch_path([(360, 640)])
        after = page.report()["input"]
        pos = after["pointerPosition"]
        checks.check("touch: a tap is one press and one release",
                     after["pointerPresses"] - before["pointerPresses"] == 1 and
                     after["pointerReleases"] - before["pointerReleases"] == 1,
                     "presses %d -> %d, releases %d -> %d" % (before["pointerPresses"], after["pointerPresses"],
                                                             before["pointerReleases"], after["pointerReleases"]))
        checks.check("touch: the tap lands where it was made", abs(pos[0] - 360) <= 3 and abs(pos[1] - 640) <= 3,
                     "at (%.1f, %.1f), expected (360, 640)" % tuple(pos))
        audio_after = browser.wait_for(
            "Module.SDL2 && Module.SDL2.audioContext && Module.SDL2.audioContext.state === 'running' && 'running'",
            timeout=5)
        checks.check("audio: sound runs after the first touch", audio_after == "running",
                     "audio context %s before the touch, %s after" % (audio_before, audio_after or "not running"))

        before = page.report()["input"]
        page.touch_path([(200, 300)] + [(200 + 20 * i, 300 + 40 * i) for i in range(1, 11)])
        after = page.report()["input"]
        pos = after["pointerPosition"]
        checks.check("touch: a drag is one press that follows the finger",
                     after["pointerPresses"] - before["pointerPresses"] == 1 and
                     abs(pos[0] - 400) <= 3 and abs(pos[1] - 700) <= 3,
                     "%d presses, ends at (%.1f, %.1f), expected (400, 700)" % (
                         after["pointerPresses"] - before["pointerPresses"], pos[0], pos[1]))

        # --- frame time of the running scene ---
        r0 = page.report()
        time.sleep(3)
        r1 = page.report()
        frames = r1["frames"] - r0["frames"]
        if frames > 0:
            figures["frames"] = frames
            figures["fps"] = round(frames / (r1["wallSeconds"] - r0["wallSeconds"]), 1)
            figures["frameWorkMs"] = round(1000 * (r1["frameWorkSeconds"] - r0["frameWorkSeconds"]) / frames, 2)
        checks.check("frames: the loop runs in real time", frames >= 30, "%d frames in 3 s" % frames)
        if args.desktop:
            figures["desktopFrameWorkMs"] = desktop_frame_ms(args.desktop, args.out)

        # --- hiding the page pauses the game at once (it saves then); showing it resumes ---
        hide = ("Object.defineProperty(document, 'hidden', {value: %s, configurable: true});"
                "document.dispatchEvent(new Event('visibilitychange'));")
        paused = browser.eval(hide % "true" + "Module.scReport().paused")
        checks.check("lifecycle: hiding the page pauses the game before any other frame", paused is True,
                     "paused: %s" % paused)
        checks.check("lifecycle: what the pause stored is copied to IndexedDB",
                     bool(browser.wait_for("Module.scStorageSynced()", timeout=10)))
        browser.eval(hide % "false")
        resumed = browser.wait_for("Module.scReport().paused === false", timeout=10)
        checks.check("lifecycle: showing the page resumes it", bool(resumed))

        # --- the settings store on IndexedDB ---
        token = random.randint(1000, 10 ** 9)
        browser.eval("Module.scSetPrefInt('BrowserTestToken', %d)" % token)
        synced = browser.wait_for("Module.scStorageSynced()", timeout=10)
        checks.check("storage: a write reaches IndexedDB", bool(synced))
        first_ms, _ = page.open(reload=True)
        value = browser.eval("Module.scPrefInt('BrowserTestToken', -1)") if first_ms else None
        checks.check("storage: a reload keeps what was stored", value == token, "read %s, stored %d" % (value, token))

        with open(os.path.join(args.out, "console.log"), "a") as f:
            f.writelines("%s: %s\n" % (lvl, text) for lvl, text in browser.console)
        browser.close()
        browser = cdp.Browser(profile=profile)
        page = Page(browser, url)
        first_ms, _ = page.open()
        value = browser.eval("Module.scPrefInt('BrowserTestToken', -1)") if first_ms else None
        checks.check("storage: a browser restart keeps what was stored", value == token,
                     "read %s, stored %d" % (value, token))
        browser.eval("Module.scSetPrefInt('BrowserTestToken', 0)")
        browser.wait_for("Module.scStorageSynced()", timeout=10)
    except Exception:
        traceback.print_exc()
        checks.check("the test ran to its end", False, "exception (above)")
    finally:
        if browser:
            with open(os.path.join(args.out, "console.log"), "a") as f:
                f.writelines("%s: %s\n" % (lvl, text) for lvl, text in browser.console)
            browser.close()
        server.shutdown()
        if not args.keep_browser_profile:
            shutil.rmtree(profile, ignore_errors=True)
        if figures:
            print("figures: " + json.dumps(figures), flush=True)
            with open(os.path.join(args.out, "figures.json"), "w") as f:
                json.dump(figures, f, indent=2)
    return checks


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--root", required=True, help="the web build's page folder (build-web/web)")
    ap.add_argument("--out", help="folder for screenshots and figures (default: ROOT/../browser-test)")
    ap.add_argument("--keep-browser-profile", action="store_true")
    ap.add_argument("--desktop", help="the desktop build's executable: measure its software-GL frame too")
    args = ap.parse_args()
    args.root = os.path.abspath(args.root)
    if not args.out:
        args.out = os.path.join(os.path.dirname(args.root), "browser-test")
    if not os.path.isfile(os.path.join(args.root, "index.html")):
        print("browser test: no page in %s (build it with scripts/web build)" % args.root, file=sys.stderr)
        return 2
    checks = run(args)
    print("%d passed, %d failed" % (checks.passed, checks.failed), flush=True)
    return 0 if checks.failed == 0 and checks.passed > 0 else 1


if __name__ == "__main__":
    sys.exit(main())
