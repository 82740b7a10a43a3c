#!/usr/bin/env python3
"""The game program measured as a player runs it, against an anchor build, round by round.

  gamefigures.py start  BUILD ANCHOR [--rounds N] [--cpus LIST]
      Headless (no display): exec to the first main-menu frame, exec to the first village frame, and the
      shared libraries mapped when the menu shows.
  gamefigures.py window BUILD ANCHOR [--rounds N] [--cpus LIST] [--seconds S]
      In a window on the display in DISPLAY: the processor time the main menu and the village take (all
      threads, in cores) and the frames a second the window shows (SDL's presents, counted by a small
      preloaded library built here).

BUILD and ANCHOR are build folders (each with its thistledown program and the assets beside it). Each
program runs from a scratch program folder of its own, a copy of its program (and web module) and of its
assets, whose main-loop script goes straight to the scene and prints a mark line when the scene's first
frame has been drawn (the village's: as the game window starts, its first frame drawn in the same pass). The two builds run
alternately, the order swapped each round, pinned to the same processors; nothing is added to the
environment (the headless runs only lose DISPLAY). The load average is printed with every round.
"""

import argparse
import os
import pty
import select
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

MAINLOOP = r"""
-- The measuring main loop: the start-up screen, then straight to the scene of the setting "benchscene"; a
-- mark line on the standard output when the scene is up.
ReadFile( "scripts/menu.lua" )

local function Mark( text )
	print( "vtmark " .. text )
end

return function()
	Load( "scripts/preload.lua", "gSampleAssets" )
	RunStartup()
	if GetConfig( "benchscene", "" ) == "village" then
		if GetNumUsers() == 0 then
			MenuCreatePlayer( "Bench" )
		end
		-- The game's dialog defines OnInitGame, then pushes its modal; the game window calls OnInitGame as
		-- it starts, and its first frame is drawn in that same pass.
		local pushModal = PushModal
		PushModal = function( name, ... )
			if name == "thegame" then
				PushModal = pushModal
				local init = OnInitGame
				OnInitGame = function( ... )
					OnInitGame = init
					init( ... )
					Mark( "scene" )
				end
			end
			return pushModal( name, ... )
		end
		RunLevel()
	else
		PushModal( "scripts/mainmenu.lua" )
		ReadFile( "scripts/mainmenu.lua" )
		DoFitToChildren()
		-- Resumed after the menu's first frame was drawn.
		WaitForMessage( 1 )
		Mark( "scene" )
	end
	while true do
		WaitForMessage()
	end
end
"""

# Counts the frames a window shows: SDL's two ways of presenting, counted into a file the measurer reads.
# Preloaded into the window runs only; it changes nothing else.
FRAMECOUNTER = r"""
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

static volatile uint64_t* counter;

static void Count(void)
{
    if (!counter) {
        const char* path = getenv("VT_FRAMECOUNTER");
        int fd = path ? open(path, O_RDWR) : -1;
        if (fd < 0)
            return;
        void* p = mmap(0, 8, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        close(fd);
        if (p == MAP_FAILED)
            return;
        counter = (volatile uint64_t*)p;
    }
    __atomic_add_fetch(counter, 1, __ATOMIC_RELAXED);
}

void SDL_RenderPresent(void* renderer)
{
    static void (*real)(void*);
    if (!real)
        real = (void (*)(void*))dlsym(RTLD_NEXT, "SDL_RenderPresent");
    real(renderer);
    Count();
}

int SDL_UpdateWindowSurface(void* window)
{
    static int (*real)(void*);
    if (!real)
        real = (int (*)(void*))dlsym(RTLD_NEXT, "SDL_UpdateWindowSurface");
    int r = real(window);
    Count();
    return r;
}
"""


def prepare(build, scratch, label):
    """A program folder of the build's program, web module and assets, with the measuring main loop."""
    folder = os.path.join(scratch, label)
    if os.path.exists(folder):
        shutil.rmtree(folder)
    os.makedirs(folder)
    shutil.copy2(os.path.join(build, "thistledown"), folder)
    module = os.path.join(build, "vtwebpages.so")
    if os.path.exists(module):
        shutil.copy2(module, folder)
    shutil.copytree(os.path.realpath(os.path.join(build, "assets")), os.path.join(folder, "assets"))
    with open(os.path.join(folder, "assets", "scripts", "mainloop.lua"), "w") as out:
        out.write(MAINLOOP)
    home = os.path.join(folder, "home")
    os.makedirs(home)
    return folder, home


def libraries(pid):
    names = set()
    try:
        with open("/proc/%d/maps" % pid) as maps:
            for line in maps:
                path = line.split()[-1] if len(line.split()) >= 6 else ""
                base = os.path.basename(path)
                if ".so" in base and (base.endswith(".so") or ".so." in base):
                    names.add(path)
    except OSError:
        pass
    return len(names)


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


class Run:
    """One run of a program folder; lines of its standard output arrive with their times."""

    def __init__(self, folder, home, scene, cpus, headless, extra_env=None):
        env = dict(os.environ)
        env.update(extra_env or {})
        env["HOME"] = home
        for key in ("XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"):
            env.pop(key, None)
        if headless:
            for key in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"):
                env.pop(key, None)
        master, slave = pty.openpty()  # a terminal keeps the script's lines unbuffered
        self.master = master
        self.buffer = b""
        self.start = time.monotonic()
        self.process = subprocess.Popen(
            [os.path.join(folder, "thistledown"), "options=benchscene=%s&quitafterframes=0" % scene],
            cwd=folder, env=env, stdin=subprocess.DEVNULL, stdout=slave, stderr=subprocess.DEVNULL,
            preexec_fn=lambda: os.sched_setaffinity(0, cpus))
        os.close(slave)

    def line(self, timeout):
        """The next line and the seconds since exec when it came, or (None, None)."""
        end = time.monotonic() + timeout
        while b"\n" not in self.buffer:
            left = end - time.monotonic()
            if left <= 0:
                return None, None
            ready, _, _ = select.select([self.master], [], [], left)
            if not ready:
                continue
            try:
                data = os.read(self.master, 4096)
            except OSError:
                return None, None
            if not data:
                return None, None
            self.buffer += data
        text, self.buffer = self.buffer.split(b"\n", 1)
        return text.decode(errors="replace").strip(), time.monotonic() - self.start

    def mark(self, prefix, timeout):
        while True:
            text, when = self.line(timeout)
            if text is None or text.startswith("vtmark " + prefix):
                return text, when

    def stop(self):
        try:
            self.process.send_signal(signal.SIGKILL)
        except ProcessLookupError:
            pass
        self.process.wait()
        os.close(self.master)


def load():
    return os.getloadavg()[0]


def start_figures(folder, home, cpus):
    figures = {}
    for scene in ("menu", "village"):
        run = Run(folder, home, scene, cpus, True)
        text, when = run.mark("scene", 60)
        if text is None:
            run.stop()
            raise SystemExit("%s: no %s mark" % (folder, scene))
        figures[scene] = when * 1000.0
        if scene == "menu":
            figures["libraries"] = libraries(run.process.pid)
        run.stop()
    return figures


def window_figures(folder, home, cpus, seconds, counter):
    figures = {}
    for scene in ("menu", "village"):
        frames = os.path.join(folder, "frames")
        with open(frames, "wb") as out:
            out.write(b"\0" * 8)
        run = Run(folder, home, scene, cpus, False, {"LD_PRELOAD": counter, "VT_FRAMECOUNTER": frames})
        text, _ = run.mark("scene", 90)
        if text is None:
            run.stop()
            raise SystemExit("%s: no %s mark" % (folder, scene))
        # Two seconds to settle, then the frames shown and the processor time (every thread) over the span.
        time.sleep(2.0)
        with open(frames, "rb") as shown:
            first = (int.from_bytes(shown.read(8), "little"), time.monotonic(), cpu_seconds(run.process.pid))
        time.sleep(seconds)
        with open(frames, "rb") as shown:
            last = (int.from_bytes(shown.read(8), "little"), time.monotonic(), cpu_seconds(run.process.pid))
        run.stop()
        span = last[1] - first[1]
        figures[scene + " cores"] = (last[2] - first[2]) / span
        figures[scene + " fps"] = (last[0] - first[0]) / span
    return figures


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("what", choices=("start", "window"))
    parser.add_argument("build")
    parser.add_argument("anchor")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--cpus", default="3", help="processors to pin to, as taskset takes them: 3 or 2-5")
    parser.add_argument("--seconds", type=float, default=20.0)
    args = parser.parse_args()
    cpus = set()
    for part in args.cpus.split(","):
        low, _, high = part.partition("-")
        cpus.update(range(int(low), int(high or low) + 1))

    scratch = tempfile.mkdtemp(prefix="vt_gamefigures_")
    builds = {"build": prepare(args.build, scratch, "build"), "anchor": prepare(args.anchor, scratch, "anchor")}
    measure = start_figures if args.what == "start" else window_figures
    extra = ()
    if args.what == "window":
        source = os.path.join(scratch, "framecounter.c")
        with open(source, "w") as out:
            out.write(FRAMECOUNTER)
        counter = os.path.join(scratch, "framecounter.so")
        subprocess.run(["cc", "-O2", "-shared", "-fPIC", "-o", counter, source, "-ldl"], check=True)
        extra = (args.seconds, counter)
    # A first run of each fills the page cache and makes the player; it is not counted.
    for label in builds:
        measure(*builds[label], cpus, *extra)
    results = {"build": [], "anchor": []}
    for round_ in range(args.rounds):
        order = ("build", "anchor") if round_ % 2 == 0 else ("anchor", "build")
        for label in order:
            before = load()
            figures = measure(*builds[label], cpus, *extra)
            results[label].append(figures)
            print("round %d %-6s load %5.1f  %s" % (round_ + 1, label, before,
                  "  ".join("%s %.3g" % (k, v) for k, v in sorted(figures.items()))), flush=True)
    print("median over %d rounds, pinned to processors %s:" % (args.rounds, args.cpus))
    for key in sorted(results["build"][0]):
        b = statistics.median(r[key] for r in results["build"])
        a = statistics.median(r[key] for r in results["anchor"])
        ratios = sorted(x[key] / y[key] for x, y in zip(results["build"], results["anchor"]) if y[key])
        print("  %-15s build %8.3g  anchor %8.3g  ratio %.2f (rounds %.2f-%.2f)" %
              (key, b, a, b / a if a else 0, ratios[0] if ratios else 0, ratios[-1] if ratios else 0))
    shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
