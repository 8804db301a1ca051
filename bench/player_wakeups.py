#!/usr/bin/env python3
"""Where the whole player's wake-ups go: the real player (korva in its window under Xvfb,
with korva-cdd) playing a CUE/BIN image through a PulseAudio null sink that this script
starts, and then stopped, beside mpv and sox's `play` playing the same audio through the
same server in the same run. With --before, a second build (the one before a change) is
measured in the same run, round after round, so that the two are compared on the same
machine at the same load.

For each: wake-ups a second (context switches, voluntary and not, of every thread) and CPU
in per cent of one core, of each process and, for the player and the service, of each of
their threads (the window's thread, the service's loop, the client's receiver
"cdd-receive", the others together), and of the sound server in the same time.

Usage: bench/player_wakeups.py BUILD_DIR [--before BUILD_DIR] [--seconds N] [--rounds R]
       [--user NAME]
Needs root (the sound server runs as a user of its own); installs what it lacks as
bench/sound_path.py does.
"""
import argparse
import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import sound_path  # noqa: E402  the sound server, the audio, the helpers

# The player's buttons, in its window's pixels.
PLAY = (303, 27)
STOP = (345, 27)
# After a stop the sound path may still be winding down.
AFTER_STOP = 6


def threads(pid):
    """{thread label: (ns, switches)}: the main thread, named threads, the rest together."""
    out = {}
    try:
        tids = os.listdir(f"/proc/{pid}/task")
    except FileNotFoundError:
        return out
    for tid in tids:
        try:
            ns = int(open(f"/proc/{pid}/task/{tid}/schedstat").read().split()[0])
            sw = 0
            for line in open(f"/proc/{pid}/task/{tid}/status"):
                if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                    sw += int(line.split()[1])
            comm = open(f"/proc/{pid}/task/{tid}/comm").read().strip()
        except (FileNotFoundError, ProcessLookupError):
            continue
        label = "main" if tid == str(pid) else (comm if comm.startswith("cdd-") else "other threads")
        a, b = out.get(label, (0, 0))
        out[label] = (a + ns, b + sw)
    return out


def measure(pids, server, seconds):
    """{(process, thread): (cpu %, switches/s)} over `seconds`; process "server" for the server."""
    named = dict(pids, server=server)
    before = {name: threads(pid) for name, pid in named.items()}
    t0 = time.monotonic()
    time.sleep(seconds)
    after = {name: threads(pid) for name, pid in named.items()}
    dt = time.monotonic() - t0
    out = {}
    for name in named:
        for label, (ns, sw) in after[name].items():
            ns0, sw0 = before[name].get(label, (ns, sw))
            out[(name, label)] = (100.0 * (ns - ns0) / 1e9 / dt, (sw - sw0) / dt)
    return out


class Player:
    """The player of one build in a directory of its own, playing `image`."""

    def __init__(self, bench, build, image, label):
        self.bench = bench
        self.build = build
        self.home = os.path.join(bench.work, f"player-{label}")
        os.makedirs(self.home)
        for name in ("korva", "korva-cdd", "korva-cd"):
            shutil.copy2(os.path.join(build, name), self.home)
        open(os.path.join(self.home, "SYSTEM.INI"), "w").write(f"[cdaudio]\r\ndrive={image}\r\n")

    def run(self, seconds):
        b = self.bench
        env = dict(b.env, DISPLAY=b.display)
        player = subprocess.Popen([os.path.join(self.home, "korva")], env=env, cwd=self.home,
                                  stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        try:
            sound_path.wait_for(lambda: player.stdout.readline().strip() == "korva: ready", 30, "the player")
            wid = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--class", "^korva$"], env=env,
                                 capture_output=True, text=True, timeout=30).stdout.split()[0]
            status = lambda: subprocess.run([os.path.join(self.home, "korva-cd"), "status"], env=env, cwd=self.home,
                                            capture_output=True, text=True).stdout
            click = lambda at: subprocess.run(["xdotool", "mousemove", "--window", wid, str(at[0]), str(at[1]),
                                               "click", "1"], env=env, check=True)
            time.sleep(b.settle)
            service = b.service_pid()
            pids = {"korva": player.pid, "korva-cdd": service}
            result = {"idle": measure(pids, b.pulse.pid, seconds)}
            click(PLAY)
            sound_path.wait_for(lambda: "play" in status(), 10, "the player to play")
            time.sleep(b.settle)
            result["playing"] = measure(pids, b.pulse.pid, seconds)
            click(STOP)
            sound_path.wait_for(lambda: "play" not in status(), 10, "the player to stop")
            time.sleep(AFTER_STOP)
            result["stopped"] = measure(pids, b.pulse.pid, seconds)
            return result
        finally:
            sound_path.stop_pid(player.pid)
            b.stop_service()


def other(bench, argv, seconds, env=None):
    proc = subprocess.Popen(argv, env=dict(bench.env, **(env or {})), cwd=bench.work,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        time.sleep(bench.settle)
        return {"playing": measure({argv[0]: proc.pid}, bench.pulse.pid, seconds)}
    finally:
        sound_path.stop_pid(proc.pid)


def start_xvfb(bench):
    display = next(n for n in range(140, 400) if not os.path.exists(f"/tmp/.X11-unix/X{n}")
                   and not os.path.exists(f"/tmp/.X{n}-lock"))
    bench.xvfb = subprocess.Popen(["Xvfb", f":{display}", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    bench.display = f":{display}"
    sound_path.wait_for(lambda: subprocess.run(["xdpyinfo", "-display", bench.display], stdout=subprocess.DEVNULL,
                                               stderr=subprocess.DEVNULL).returncode == 0, 20, "Xvfb")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build")
    ap.add_argument("--before", help="a build to measure beside it, the one before a change")
    ap.add_argument("--seconds", type=int, default=20)
    ap.add_argument("--rounds", type=int, default=2)
    ap.add_argument("--user", default="nobody", help="the sound server's user")
    args = ap.parse_args()
    if os.geteuid() != 0:
        sys.exit("run as root: the sound server runs as a user of its own")
    for tool in ("Xvfb", "xdpyinfo", "xdotool"):
        if not shutil.which(tool):
            sys.exit(f"{tool} is needed (scripts/setup.sh)")
    sound_path.ensure_tools()
    # The audio is made for the longest stretch: idle, playing, stopped.
    b = sound_path.Bench(argparse.Namespace(build=args.build, seconds=args.seconds, user=args.user))
    results = {}
    try:
        b.start_pulse()
        b.make_audio()
        start_xvfb(b)
        wav = os.path.join(b.work, "demo.wav")
        cue = os.path.join(b.work, "demo.cue")
        subjects = [("player, this build", Player(b, os.path.abspath(args.build), cue, "after").run)]
        if args.before:
            subjects.append(("player, before", Player(b, os.path.abspath(args.before), cue, "before").run))
        subjects += [
            ("mpv --no-video", lambda s: other(b, ["mpv", "--no-video", "--ao=pulse", "--really-quiet", wav], s)),
            ("sox play", lambda s: other(b, ["play", "-q", wav], s, {"AUDIODRIVER": "pulseaudio"})),
        ]
        for r in range(args.rounds):
            order = subjects[r % len(subjects):] + subjects[:r % len(subjects)]
            for name, run in order:
                print(f"round {r + 1}: {name}", file=sys.stderr, flush=True)
                for phase, got in run(args.seconds).items():
                    results.setdefault((name, phase), []).append(got)
    finally:
        b.cleanup()

    def mean(rows, key, i):
        return sum(row.get(key, (0, 0))[i] for row in rows) / len(rows)

    print(f"Through a PulseAudio null sink, {args.rounds} rounds of {args.seconds} s each phase, round-robin; "
          f"{os.cpu_count()} cores, load {open('/proc/loadavg').read().split()[0]}; Linux {os.uname().release}")
    print("wake/s: context switches a second of the threads; CPU: per cent of one core")
    print()
    print("| what | phase | process | thread | wake/s | CPU % |")
    print("|---|---|---|---|---|---|")
    for (name, phase), rows in results.items():
        keys = sorted({k for row in rows for k in row}, key=lambda k: (k[0] == "server", k))
        for key in keys:
            print(f"| {name} | {phase} | {key[0]} | {key[1]} | {mean(rows, key, 1):.1f} | {mean(rows, key, 0):.3f} |")
    print()
    print("| what | phase | own wake/s | own CPU % | server wake/s | server CPU % | together wake/s | together CPU % |")
    print("|---|---|---|---|---|---|---|---|")
    for (name, phase), rows in results.items():
        keys = {k for row in rows for k in row}
        own = [k for k in keys if k[0] != "server"]
        srv = [k for k in keys if k[0] == "server"]
        ow, oc = sum(mean(rows, k, 1) for k in own), sum(mean(rows, k, 0) for k in own)
        sw, sc = sum(mean(rows, k, 1) for k in srv), sum(mean(rows, k, 0) for k in srv)
        print(f"| {name} | {phase} | {ow:.1f} | {oc:.3f} | {sw:.1f} | {sc:.3f} | {ow + sw:.1f} | {oc + sc:.3f} |")


if __name__ == "__main__":
    main()
