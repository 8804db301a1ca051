#!/usr/bin/env python3
"""What a playing disc costs, through a real sound server: korva-cdd playing an image and
the demo disc (alone, and with a client polling like the player every 500 ms), korva-cdd
from the moment a play is stopped on, and the whole player under Xvfb when it can be
started playing, beside mpv and sox's `play` playing the same audio. All play through a PulseAudio null sink that this script starts,
as a user of its own, and stops by its PID. The subjects take turns, round after round.

For each: CPU (per cent of one core) and context switches per second of the player (for
korva, korva-cdd; with the whole player, the player and korva-cdd together) and of the
sound server, and the player's peak RSS; then the ratios to mpv and to sox.

Usage: bench/sound_path.py BUILD_DIR [--seconds N] [--rounds R] [--user NAME] [--only TEXT]...
Needs root (the sound server runs as another user) and, if missing, installs pulseaudio,
pulseaudio-utils, mpv, sox and libsox-fmt-pulse with apt-get.
"""
import argparse
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

PACKAGES = {"pulseaudio": "pulseaudio", "pactl": "pulseaudio-utils", "mpv": "mpv", "play": "sox"}


def ensure_tools():
    missing = [pkg for tool, pkg in PACKAGES.items() if not shutil.which(tool)]
    if not os.path.exists("/usr/lib/x86_64-linux-gnu/sox/libsox_fmt_pulseaudio.so"):
        missing.append("libsox-fmt-pulse")
    if missing:
        print("installing:", " ".join(missing), flush=True)
        subprocess.run(["apt-get", "-q", "-o", "DPkg::Lock::Timeout=600", "install", "-y",
                        "--no-install-recommends"] + missing, check=True,
                       env=dict(os.environ, DEBIAN_FRONTEND="noninteractive"), stdout=subprocess.DEVNULL)


def usage(pid):
    """CPU time (ns, from the scheduler) and context switches of every thread of a process."""
    ns = switches = 0
    try:
        tids = os.listdir(f"/proc/{pid}/task")
    except FileNotFoundError:
        return 0, 0
    for tid in tids:
        try:
            ns += int(open(f"/proc/{pid}/task/{tid}/schedstat").read().split()[0])
            for line in open(f"/proc/{pid}/task/{tid}/status"):
                if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                    switches += int(line.split()[1])
        except (FileNotFoundError, ProcessLookupError):
            pass
    return ns, switches


def peak_rss_kib(pid):
    try:
        for line in open(f"/proc/{pid}/status"):
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    except FileNotFoundError:
        pass
    return 0


def wait_for(cond, timeout, what):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        if cond():
            return
        time.sleep(0.05)
    raise SystemExit(f"timed out waiting for {what}")


def stop_pid(pid, sig=signal.SIGTERM, timeout=5):
    try:
        os.kill(pid, sig)
    except ProcessLookupError:
        return
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        try:
            os.waitpid(pid, os.WNOHANG)
        except ChildProcessError:
            pass
        try:
            state = open(f"/proc/{pid}/stat").read().rsplit(")", 1)[1].split()[0]
        except FileNotFoundError:
            return
        if state == "Z":
            return
        time.sleep(0.05)
    try:
        os.kill(pid, signal.SIGKILL)
    except ProcessLookupError:
        pass


class Bench:
    def __init__(self, args):
        self.build = os.path.abspath(args.build)
        self.seconds = args.seconds
        self.settle = 2
        self.work = tempfile.mkdtemp(prefix="korva-bench-")
        self.user = args.user
        self.procs = []
        self.pulse = None
        self.xvfb = None

    # --- the sound server ---------------------------------------------------------------
    def start_pulse(self):
        home = os.path.join(self.work, "pulse")
        os.makedirs(os.path.join(home, "run"), mode=0o700)
        uid = int(subprocess.check_output(["id", "-u", self.user]))
        gid = int(subprocess.check_output(["id", "-g", self.user]))
        for d in (home, os.path.join(home, "run")):
            os.chown(d, uid, gid)
        os.chmod(self.work, 0o755)
        sock = os.path.join(home, "pulse.sock")
        self.pulse = subprocess.Popen(
            ["setpriv", f"--reuid={uid}", f"--regid={gid}", "--clear-groups", "env", f"HOME={home}",
             f"XDG_RUNTIME_DIR={home}/run", "pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1",
             "--use-pid-file=no", "--log-target=stderr", "-L", "module-null-sink sink_name=nullsink",
             "-L", f"module-native-protocol-unix auth-anonymous=1 socket={sock}"],
            stdout=subprocess.DEVNULL, stderr=open(os.path.join(self.work, "pulse.log"), "w"))
        self.env = dict(os.environ, PULSE_SERVER=f"unix:{sock}", XDG_RUNTIME_DIR=os.path.join(self.work, "run"))
        self.env.pop("SDL_AUDIODRIVER", None)
        self.env.pop("KORVA_AUDIO_CAPTURE", None)
        os.makedirs(self.env["XDG_RUNTIME_DIR"], mode=0o700)
        wait_for(lambda: subprocess.run(["pactl", "info"], env=self.env, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL).returncode == 0, 20, "the sound server")

    # --- korva-cdd ----------------------------------------------------------------------
    def lockfile(self):
        return os.path.join(self.env["XDG_RUNTIME_DIR"], "korva", "cdd.lock")

    def service_pid(self):
        try:
            return int(open(self.lockfile()).read().split()[0])
        except (FileNotFoundError, ValueError, IndexError):
            return 0

    def stop_service(self):
        pid = self.service_pid()
        if pid:
            stop_pid(pid)

    def make_audio(self):
        """The demo disc's first track as the service renders it, as WAV and as CUE/BIN."""
        raw = os.path.join(self.work, "demo.raw")
        env = dict(self.env, SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE=raw, SDL_DISKAUDIODELAY="0")
        subprocess.run([os.path.join(self.build, "korva-cd"), "--drive", "demo", "play", "1"], env=env,
                       stdout=subprocess.DEVNULL, check=True)
        need = (self.settle + self.seconds + 4) * 44100 * 4
        wait_for(lambda: os.path.exists(raw) and os.path.getsize(raw) >= need, 120, "the demo disc's audio")
        self.stop_service()
        data = open(raw, "rb").read()
        data = data[:len(data) // 2352 * 2352]
        import wave
        with wave.open(os.path.join(self.work, "demo.wav"), "wb") as w:
            w.setnchannels(2)
            w.setsampwidth(2)
            w.setframerate(44100)
            w.writeframes(data)
        open(os.path.join(self.work, "demo.bin"), "wb").write(data)
        open(os.path.join(self.work, "demo.cue"), "w").write(
            'FILE "demo.bin" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n')

    def korva(self, drive, poll):
        """korva-cdd playing track 1 of `drive`; with `poll`, beside a client polling."""
        client = subprocess.Popen([os.path.join(self.build, "korva-cdd-pollclient"), "--drive", drive,
                                   "--play", "1", "--seconds", str(self.settle + self.seconds + 3 if poll else 0)],
                                  env=self.env, cwd=self.work, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        client.stdout.readline()  # "ready"
        wait_for(self.service_pid, 10, "korva-cdd")
        pid = self.service_pid()
        result = self.measure([pid, client.pid] if poll else [pid])
        stop_pid(client.pid)
        self.stop_service()
        return result

    def korva_stopped(self, drive):
        """korva-cdd from the moment a play of `drive` is stopped (korva-cd stop) on."""
        client = subprocess.Popen([os.path.join(self.build, "korva-cdd-pollclient"), "--drive", drive,
                                   "--play", "1", "--seconds", "0"],
                                  env=self.env, cwd=self.work, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        client.stdout.readline()  # "ready"
        wait_for(self.service_pid, 10, "korva-cdd")
        pid = self.service_pid()
        time.sleep(self.settle)
        subprocess.run([os.path.join(self.build, "korva-cd"), "--drive", drive, "stop"], env=self.env,
                       cwd=self.work, stdout=subprocess.DEVNULL, check=True)
        result = self.measure([pid], settle=0)
        stop_pid(client.pid)
        self.stop_service()
        return result

    # --- the whole player ---------------------------------------------------------------
    def player_available(self):
        return shutil.which("Xvfb") and os.path.exists(os.path.join(self.build, "korva"))

    def player(self, drive):
        """The player under Xvfb from its own directory, its disc started by korva-cd."""
        home = os.path.join(self.work, "player")
        if not os.path.isdir(home):
            os.makedirs(home)
            for name in os.listdir(self.build):
                path = os.path.join(self.build, name)
                if os.path.isfile(path) and (name.startswith("korva") or name.endswith(".hlp")):
                    shutil.copy2(path, home)
        open(os.path.join(home, "SYSTEM.INI"), "w").write(f"[cdaudio]\ndrive={drive}\n")
        if not self.xvfb:
            display = next(n for n in range(140, 400) if not os.path.exists(f"/tmp/.X11-unix/X{n}")
                           and not os.path.exists(f"/tmp/.X{n}-lock"))
            self.xvfb = subprocess.Popen(["Xvfb", f":{display}", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            self.display = f":{display}"
            wait_for(lambda: subprocess.run(["xdpyinfo", "-display", self.display], stdout=subprocess.DEVNULL,
                                            stderr=subprocess.DEVNULL).returncode == 0, 20, "Xvfb")
        env = dict(self.env, DISPLAY=self.display)
        player = subprocess.Popen([os.path.join(home, "korva")], env=env, cwd=home,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            time.sleep(3)  # the player's window up and its device open
            status = lambda: subprocess.run([os.path.join(self.build, "korva-cd"), "status"], env=env,
                                            capture_output=True, text=True).stdout
            subprocess.run([os.path.join(self.build, "korva-cd"), "play", "1"], env=env, cwd=home,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            if "play" not in status():
                return None
            return self.measure([player.pid, self.service_pid()])
        finally:
            stop_pid(player.pid)
            self.stop_service()

    # --- other players ------------------------------------------------------------------
    def other(self, argv, env=None):
        proc = subprocess.Popen(argv, env=dict(self.env, **(env or {})), cwd=self.work,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            return self.measure([proc.pid])
        finally:
            stop_pid(proc.pid)

    # --- measuring ----------------------------------------------------------------------
    def measure(self, pids, settle=None):
        time.sleep(self.settle if settle is None else settle)
        server = self.pulse.pid
        # setpriv execs env, which execs pulseaudio: the same PID.
        before = [usage(p) for p in pids] + [usage(server)]
        t0 = time.monotonic()
        time.sleep(self.seconds)
        after = [usage(p) for p in pids] + [usage(server)]
        dt = time.monotonic() - t0
        cpu = lambda i: 100.0 * (after[i][0] - before[i][0]) / 1e9 / dt
        cs = lambda i: (after[i][1] - before[i][1]) / dt
        return {
            "cpu": sum(cpu(i) for i in range(len(pids))),
            "cs": sum(cs(i) for i in range(len(pids))),
            "rss": sum(peak_rss_kib(p) for p in pids) / 1024.0,
            "server_cpu": cpu(len(pids)),
            "server_cs": cs(len(pids)),
        }

    def cleanup(self):
        self.stop_service()
        if self.xvfb:
            stop_pid(self.xvfb.pid)
        if self.pulse:
            stop_pid(self.pulse.pid)
        shutil.rmtree(self.work, ignore_errors=True)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build")
    ap.add_argument("--seconds", type=int, default=20)
    ap.add_argument("--rounds", type=int, default=3)
    ap.add_argument("--user", default="nobody", help="the sound server's user")
    ap.add_argument("--only", action="append", default=[],
                    help="run only the subjects whose name holds this text (repeatable)")
    args = ap.parse_args()
    if os.geteuid() != 0:
        sys.exit("run as root: the sound server runs as a user of its own")
    if args.seconds > 24:
        sys.exit("--seconds: at most 24 (the demo disc's first track is 32 s)")
    ensure_tools()
    b = Bench(args)
    try:
        b.start_pulse()
        b.make_audio()
        wav = os.path.join(b.work, "demo.wav")
        cue = os.path.join(b.work, "demo.cue")
        subjects = [
            ("korva-cdd, an image", lambda: b.korva(cue, False)),
            ("korva-cdd, the demo disc", lambda: b.korva("demo", False)),
            ("korva-cdd + 500 ms poll, image", lambda: b.korva(cue, True)),
            ("korva-cdd, stopped after a play", lambda: b.korva_stopped(cue)),
            ("mpv --no-video", lambda: b.other(["mpv", "--no-video", "--ao=pulse", "--really-quiet", wav])),
            ("sox play", lambda: b.other(["play", "-q", wav], {"AUDIODRIVER": "pulseaudio"})),
        ]
        if b.player_available():
            subjects.insert(3, ("player (Xvfb) + korva-cdd, image", lambda: b.player(cue)))
        if args.only:
            subjects = [(n, run) for n, run in subjects if any(o in n for o in args.only)]
        results = {name: [] for name, _ in subjects}
        for r in range(args.rounds):
            order = subjects[r % len(subjects):] + subjects[:r % len(subjects)]
            for name, run in order:
                print(f"round {r + 1}: {name}", file=sys.stderr, flush=True)
                got = run()
                if got:
                    results[name].append(got)
    finally:
        b.cleanup()

    def mean(name, key):
        rows = results[name]
        return sum(x[key] for x in rows) / len(rows) if rows else float("nan")

    print(f"A disc playing through a PulseAudio null sink, {args.rounds} rounds of {args.seconds} s, "
          f"round-robin; {os.cpu_count()} cores; Linux {os.uname().release}")
    print("CPU in % of one core; cs/s: context switches a second (all threads); RSS: peak, MiB")
    print()
    print("| what plays | player CPU | server CPU | together | player cs/s | server cs/s | player RSS "
          "| together / mpv | together / sox |")
    print("|---|---|---|---|---|---|---|---|---|")
    tog = lambda n: mean(n, "cpu") + mean(n, "server_cpu") if n in results else float("nan")
    for name, _ in subjects:
        if not results[name]:
            print(f"| {name} | did not play | | | | | | | |")
            continue
        print(f"| {name} | {mean(name, 'cpu'):.2f} | {mean(name, 'server_cpu'):.2f} | {tog(name):.2f} "
              f"| {mean(name, 'cs'):.1f} | {mean(name, 'server_cs'):.1f} | {mean(name, 'rss'):.1f} "
              f"| {tog(name) / tog('mpv --no-video'):.2f} | {tog(name) / tog('sox play'):.2f} |")


if __name__ == "__main__":
    main()
