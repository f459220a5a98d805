#!/usr/bin/env python3
"""Browser test of the web build: headless Chromium plays the page with touch input.

Serves the build on 127.0.0.1, opens it in headless Chromium (software WebGL) and plays it
through the DevTools protocol with touch events: the page boots and draws, a tap starts the
level and starts the sound, drags throw the shuriken until a fruit is sliced and its pieces
pay, the level is won; the money and the level index survive a reload and a killed browser;
the game's own bot (?autoplay=1) then wins a level in the page too. Each check prints one line; the last line is "N passed, N failed".

Usage: web/browser_test.py --root build-web/web [--out DIR] [--keep-browser-profile]
"""
import argparse
import gzip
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

    def open(self, reload=False, query=""):
        # The old document is marked so the wait below only accepts the new one.
        self.b.eval("window.scOldDocument = true")
        start = time.time()
        if reload:
            self.b.reload()
        else:
            self.b.navigate(self.url + query)
        first = self.b.wait_for("!window.scOldDocument && typeof Module !== 'undefined' && Module.scFirstFrameMs",
                                timeout=BOOT_TIMEOUT)
        return first, time.time() - start

    def report(self):
        return json.loads(self.b.eval("JSON.stringify(Module.scReport())"))

    def wait_game(self, timeout=30):
        """Waits until the game is there (the first frame comes before its scenes have
        loaded; the report's state is "none" until then); answers the report's game part."""
        self.b.wait_for("Module.scReport().game.state !== 'none'", timeout=timeout)
        return self.report()["game"]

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


def changed_share(a, b, rect):
    """Share of the sampled pixels in rect whose colour differs clearly between two shots."""
    left, top, w, h = [int(round(v)) for v in rect]
    changed = total = 0
    for y in range(max(top, 0), min(top + h, a[1], b[1]), 4):
        for x in range(max(left, 0), min(left + w, a[0], b[0]), 4):
            total += 1
            changed += sum(abs(p - q) for p, q in zip(a[2][y][x], b[2][y][x])) > 48
    return changed / total if total else 0.0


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


# The throws of a play-through: press low in the middle, drag up (a little to one side or the
# other), release. Up from the shuriken's rest, they cross the spawn points of every level.
PRESS = (360, 300)
THROW_DX = (0, -70, 70, -140, 140, -35, 35, -105, 105)
THROW_DY = 240
DRAG_STEPS = 8
MAX_THROWS = 16
FRAMES_BETWEEN_THROWS = 70


def throw_points(i):
    dx = THROW_DX[i % len(THROW_DX)]
    return [(PRESS[0] + dx * k / DRAG_STEPS, PRESS[1] + THROW_DY * k / DRAG_STEPS) for k in range(DRAG_STEPS + 1)]


def desktop_replay(path, throws):
    """The browser test's play as a replay file: the tap that starts, then `throws` throws,
    FRAMES_BETWEEN_THROWS apart. Answers the frame of the first throw."""
    lines = ["30 down 360 640", "30 up 360 640"]
    frame = first = 60
    for i in range(throws):
        pts = throw_points(i)
        lines.append("%d down %g %g" % ((frame,) + pts[0]))
        for k, (x, y) in enumerate(pts[1:], 1):
            lines.append("%d move %g %g" % (frame + k, x, y))
        lines.append("%d up %g %g" % ((frame + len(pts) - 1,) + pts[-1]))
        frame += FRAMES_BETWEEN_THROWS
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")
    return first


def desktop_frame_ms(binary, out, throws, frames):
    """Milliseconds of work per frame of the desktop build on software GL (Mesa through SDL's
    offscreen EGL driver), playing the browser test's throws: frames from the first throw to
    `frames` frames later, at a fixed step and seed (two runs, their difference)."""
    env = dict(os.environ, SDL_VIDEODRIVER="offscreen", SDL_AUDIODRIVER="dummy")
    replay = os.path.join(out, "desktop-play.txt")
    first = desktop_replay(replay, throws)
    totals = []
    for n in (first, first + frames):
        report = os.path.join(out, "desktop-%d.json" % n)
        data = os.path.join(out, "desktop-data-%d" % n)
        shutil.rmtree(data, ignore_errors=True)
        subprocess.run([binary, "--frames", str(n), "--report", report, "--mute", "--data-dir", data,
                        "--input", replay, "--fixed-dt", "0.0166667", "--seed", "7"],
                       env=env, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=600)
        with open(report) as f:
            totals.append(json.load(f))
    game = totals[1]["game"]
    played = {k: game[k] for k in ("throws", "fruitSliced", "piecesBlended", "money") if k in game}
    return round(1000 * (totals[1]["frameWorkSeconds"] - totals[0]["frameWorkSeconds"]) / frames, 2), played


def download_sizes(root):
    """Bytes of the page's files as served, plain and gzipped (the server gzips)."""
    sizes = {}
    for name in sorted(os.listdir(root)):
        if name.rsplit(".", 1)[-1] not in ("wasm", "data", "js", "html"):
            continue
        with open(os.path.join(root, name), "rb") as f:
            data = f.read()
        sizes[name] = (len(data), len(gzip.compress(data, 6)))
    return sizes


def run(args):
    checks = Checks()
    os.makedirs(args.out, exist_ok=True)
    server = serve.make_server(args.root, 0)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    url = "http://127.0.0.1:%d/index.html?seed=7" % server.server_address[1]
    profile = tempfile.mkdtemp(prefix="sc-browser-test-")
    open(os.path.join(args.out, "console.log"), "w").close()
    figures = {}
    sizes = download_sizes(args.root)
    figures["downloadBytes"] = sum(v[0] for v in sizes.values())
    figures["downloadGzipBytes"] = sum(v[1] for v in sizes.values())
    figures["files"] = {k: {"bytes": v[0], "gzip": v[1]} for k, v in sizes.items()}
    browser = None

    def save_console():
        if browser:
            with open(os.path.join(args.out, "console.log"), "a") as f:
                f.writelines("%s: %s\n" % (lvl, text) for lvl, text in browser.console)
            browser.console.clear()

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
        page.wait_game()
        report = page.report()
        checks.check("boot: frames keep coming", report["frames"] >= 30, "%d frames" % report["frames"])
        checks.check("boot: the log has no errors", report["log"]["error"] == 0,
                     "%d errors; console: %s" % (report["log"]["error"],
                                                 [t for lvl, t in browser.console if lvl == "error"][-5:]))
        checks.check("boot: no uncaught page errors", not browser.errors, "; ".join(map(str, browser.errors[-3:])))
        checks.check("boot: the level waits for a tap", report["game"]["state"] == "Intro",
                     "state %s" % report["game"]["state"])
        money0 = browser.eval("Module.scPrefInt('CurrentMoney', 0)")
        level0 = browser.eval("Module.scPrefInt('CurrentLevelIndex', 0)")

        # --- a rendered frame ---
        intro_shot, png = browser.screenshot()
        with open(os.path.join(args.out, "boot.png"), "wb") as f:
            f.write(png)
        colours, dominant = pixel_stats(intro_shot, page.canvas_rect())
        checks.check("render: the canvas shows a drawn scene", colours >= 6 and dominant < 0.95,
                     "%d colours, the most common covers %.0f%% (boot.png)" % (colours, 100 * dominant))

        # --- a tap starts the level; sound starts on the first touch ---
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
        started = browser.wait_for("Module.scReport().game.state === 'InGame'", timeout=10)
        checks.check("play: the tap starts the level", bool(started),
                     "state %s 10 s after the tap" % page.report()["game"]["state"])
        audio_after = browser.wait_for(
            "Module.SDL2 && Module.SDL2.audioContext && Module.SDL2.audioContext.state === 'running' && 'running'",
            timeout=5)
        checks.check("audio: sound runs after the first touch", audio_after == "running",
                     "audio context %s before the touch, %s after" % (audio_before, audio_after or "not running"))

        # --- throws until a slice has paid; the level runs to its end ---
        play0 = page.report()
        throws = 0
        drag_ok = None
        while throws < MAX_THROWS:
            game = page.report()["game"]
            if game["state"] != "InGame" or (game["fruitSliced"] > 0 and game["money"] > money0):
                break
            before = page.report()
            page.touch_path(throw_points(throws))
            after = page.report()
            throws += 1
            if drag_ok is None:
                end = throw_points(0)[-1]
                pos = after["input"]["pointerPosition"]
                drag_ok = (after["input"]["pointerPresses"] - before["input"]["pointerPresses"] == 1 and
                           abs(pos[0] - end[0]) <= 3 and abs(pos[1] - end[1]) <= 3,
                           "%d presses, ends at (%.1f, %.1f), expected (%d, %d)" % (
                               after["input"]["pointerPresses"] - before["input"]["pointerPresses"],
                               pos[0], pos[1], end[0], end[1]))
                checks.check("touch: a drag is one press that follows the finger", *drag_ok)
                checks.check("play: a drag and release throws the shuriken",
                             after["game"]["throws"] == before["game"]["throws"] + 1,
                             "throws %d -> %d" % (before["game"]["throws"], after["game"]["throws"]))
            page.wait_frames(FRAMES_BETWEEN_THROWS - DRAG_STEPS - 3, timeout=30)
        game = page.report()["game"]
        checks.check("play: the shuriken slices fruit", game["fruitSliced"] > 0,
                     "%d slices in %d throws" % (game["fruitSliced"], throws))
        paid = browser.wait_for("(g => g.piecesBlended > 0 && g.money > %d && g)(Module.scReport().game)" % money0,
                                timeout=30)
        game = paid or page.report()["game"]
        checks.check("play: pieces reach the blender and money rises", bool(paid),
                     "%d pieces blended, money %d -> %d" % (game["piecesBlended"], money0, game["money"]))
        play_shot, png = browser.screenshot()
        with open(os.path.join(args.out, "play.png"), "wb") as f:
            f.write(png)
        changed = changed_share(intro_shot, play_shot, page.canvas_rect())
        colours, dominant = pixel_stats(play_shot, page.canvas_rect())
        checks.check("render: the level in play is drawn (not the intro)",
                     changed > 0.1 and colours >= 6 and dominant < 0.95,
                     "%.0f%% of the canvas changed since the intro, %d colours, the most common covers %.0f%% "
                     "(play.png)" % (100 * changed, colours, 100 * dominant))

        won = browser.wait_for("Module.scReport().game.outcome", timeout=120)
        play1 = page.report()
        level = browser.eval("Module.scPrefInt('CurrentLevelIndex', -1)")
        checks.check("play: the level is won and the next level is stored",
                     won == "Victory" and level == level0 + 1 and play1["game"]["levelIndex"] == level0 + 1,
                     "outcome %s, stored level index %s (was %d)" % (won, level, level0))
        # The play-through's frames: work inside the frame (the game's code and GL calls; the
        # page's GL runs in Chromium's GPU process) and the time from frame to frame.
        frames = play1["frames"] - play0["frames"]
        wall = play1["wallSeconds"] - play0["wallSeconds"]
        if frames > 0:
            figures["playFrames"] = frames
            figures["playThrows"] = throws
            figures["fps"] = round(frames / wall, 1)
            figures["frameIntervalMs"] = round(1000 * wall / frames, 2)
            figures["frameWorkMs"] = round(1000 * (play1["frameWorkSeconds"] - play0["frameWorkSeconds"]) / frames, 2)
        # Below 3 frames a second the game clock falls behind real time (its step is capped).
        checks.check("frames: the loop keeps the game in real time", frames >= 3 * wall,
                     "%d frames in %.1f s" % (frames, wall))
        if args.desktop and frames > 0:
            # A figure, not a check: a desktop build that cannot run here is only reported.
            try:
                figures["desktopFrameWorkMs"], figures["desktopGame"] = desktop_frame_ms(
                    args.desktop, args.out, throws, min(frames, 720))
            except (OSError, subprocess.SubprocessError, ValueError, KeyError) as e:
                print("note: the desktop baseline did not run: %s" % e, flush=True)
        money = browser.eval("Module.scPrefInt('CurrentMoney', 0)")
        synced = browser.wait_for("Module.scStorageSynced()", timeout=10)
        checks.check("storage: the money and the level reach IndexedDB as they change (no pause needed)",
                     bool(synced) and browser.eval("Module.scStorageWrites()") >= 2,
                     "%s writes handed over, synced: %s" % (browser.eval("Module.scStorageWrites()"), synced))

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
        kept = browser.eval("[Module.scPrefInt('BrowserTestToken', -1), Module.scPrefInt('CurrentMoney', -1),"
                            " Module.scPrefInt('CurrentLevelIndex', -1)]") if first_ms else None
        checks.check("storage: a reload keeps the money, the level index and what was stored",
                     kept == [token, money, level0 + 1], "read %s, stored %s" % (kept, [token, money, level0 + 1]))
        game = page.wait_game() if first_ms else {}
        checks.check("play: after the reload the game offers the next level",
                     game.get("state") == "Intro" and game.get("levelIndex") == level0 + 1 and
                     game.get("level") != play1["game"]["level"],
                     "state %s, level %s (index %s), the won level was %s" % (
                         game.get("state"), game.get("level"), game.get("levelIndex"), play1["game"]["level"]))

        # A killed browser (no page-hide, no pause: a crash, a phone that drops the tab)
        # still has everything that was synced.
        save_console()
        browser.kill()
        browser = cdp.Browser(profile=profile)
        page = Page(browser, url)
        first_ms, _ = page.open()
        kept = browser.eval("[Module.scPrefInt('BrowserTestToken', -1), Module.scPrefInt('CurrentMoney', -1),"
                            " Module.scPrefInt('CurrentLevelIndex', -1)]") if first_ms else None
        checks.check("storage: a killed browser keeps the money and the level index",
                     kept == [token, money, level0 + 1], "read %s, stored %s" % (kept, [token, money, level0 + 1]))
        browser.eval("Module.scSetPrefInt('BrowserTestToken', 0)")
        browser.wait_for("Module.scStorageSynced()", timeout=10)

        # --- the bot (--autoplay) plays the page through the same pointer input ---
        first_ms, _ = page.open(query="&autoplay=1")
        won = browser.wait_for("(r => r.autoplay && r.autoplay.levelsWon >= 1 && r.autoplay)(Module.scReport())",
                               timeout=180) if first_ms else None
        bot = won or (page.report().get("autoplay") if first_ms else None)
        checks.check("autoplay: the bot wins a level in the page", bool(won), "bot: %s" % json.dumps(bot))
        stored = browser.eval("Module.scPrefInt('CurrentLevelIndex', -1)") if first_ms else None
        checks.check("autoplay: its win is stored", bool(won) and stored is not None and stored >= level0 + 2,
                     "stored level index %s, expected %d or more" % (stored, level0 + 2))
    except Exception:
        traceback.print_exc()
        checks.check("the test ran to its end", False, "exception (above)")
    finally:
        save_console()
        if browser:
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
    ap.add_argument("--timeout", type=int, default=900, help="seconds before the whole test is stopped (default 900)")
    ap.add_argument("--desktop", help="the desktop build's executable: measure its software-GL frame too")
    args = ap.parse_args()
    args.root = os.path.abspath(args.root)
    if not args.out:
        args.out = os.path.join(os.path.dirname(args.root), "browser-test")
    if not os.path.isfile(os.path.join(args.root, "index.html")):
        print("browser test: no page in %s (build it with scripts/web build)" % args.root, file=sys.stderr)
        return 2
    # A hung browser must not hang CI: past the deadline the test fails and ends.
    def overdue():
        print("FAIL the test ran to its end: still running after %d s; stopped" % args.timeout, flush=True)
        print("%d passed, %d failed" % (0, 1), flush=True)
        for b in cdp.Browser.running:
            b.kill()
        os._exit(1)
    watchdog = threading.Timer(args.timeout, overdue)
    watchdog.daemon = True
    watchdog.start()
    checks = run(args)
    watchdog.cancel()
    print("%d passed, %d failed" % (checks.passed, checks.failed), flush=True)
    return 0 if checks.failed == 0 and checks.passed > 0 else 1


if __name__ == "__main__":
    sys.exit(main())
