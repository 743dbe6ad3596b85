#!/usr/bin/env python3
"""Runs Optiloom side by side with its floors and peers and prints the table docs/performance.md keeps.

- Start-up: the installed optiloom against the bare Qt window of bench/startup, both under Xvfb with the
  first-frame probe preloaded: time from process start to the first frame of the main window, and peak
  memory (VmHWM, which the probe reads at that moment), median of alternating runs.
- The window: bench/window's Google Benchmark timings, medians of 3.
- Generation: optiloom-cli generating a page from a template of --generate-mb megabytes against Python
  bytes.replace and LC_ALL=C sed doing the same 35 passes, whole processes, medians of 3, outputs compared
  byte for byte; then the generator's series from 12.5 to 100 MB against 35 memmem scans (bench/generate.cpp).

The other benchmark executables (bench/*.cpp) run first, each printing its own report.

Usage: bench/compare.py [--build build/bench] [--runs 7] [--generate-mb 50]
                        [--only others,startup,window,generation]
"""
import argparse
import json
import os
import platform
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

SOURCE = Path(__file__).resolve().parent.parent

# The values optiloom-cli is given, and the passes the peers make with them: the generator's 35 steps in their
# order. Colours are written as the page has them; every bullet is empty, so all 35 steps apply.
CLI_SETTINGS = {
    "Title": "Free report: ten ways to grow your list",
    "Metatags": '<meta name="description" content="Free report">',
    "Headline": "Grow your list this week",
    "Introduction": "Everything you need to know, in twelve pages.",
    "Autoresponder": '<form action="https://example.com/subscribe" method="post">'
    '<input name="email"><button>Send it</button></form>',
    "HColor": "#000080",
    "IColor": "#800000",
    "BColor": "#008000",
    "HSize": "40",
    "HBold": "True",
    "IItalic": "True",
    "BUnderline": "True",
}
PASSES = [
    ("%%HCOLOR%%", "#000080"), ("%%HFONT%%", "Arial"), ("%%HSIZE%%", "40"), ("%%HUNDERLINE%%", "normal"),
    ("%%HITALIC%%", "normal"), ("%%HBOLD%%", "bold"),
    ("%%ICOLOR%%", "#800000"), ("%%IFONT%%", "Arial"), ("%%ISIZE%%", "13"), ("%%IUNDERLINE%%", "normal"),
    ("%%IITALIC%%", "italic"), ("%%IBOLD%%", "normal"),
    ("%%BCOLOR%%", "#008000"), ("%%BFONT%%", "Arial"), ("%%BSIZE%%", "13"), ("%%BUNDERLINE%%", "underline"),
    ("%%BITALIC%%", "normal"), ("%%BBOLD%%", "normal"),
    ("%%TITLE%%", CLI_SETTINGS["Title"]), ("%%METATAGS%%", CLI_SETTINGS["Metatags"]),
    ("%%HEADLINE%%", CLI_SETTINGS["Headline"]), ("%%INTRO%%", CLI_SETTINGS["Introduction"]),
    ('<li style="margin-top: 0px;">%%BULLET1%%</li>', ""), ("<li>%%BULLET2%%</li>", ""),
    ("<li>%%BULLET3%%</li>", ""), ("<li>%%BULLET4%%</li>", ""), ("<li>%%BULLET5%%</li>", ""),
    ("<li>%%BULLET6%%</li>", ""),
    ("%%BULLET1%%", ""), ("%%BULLET2%%", ""), ("%%BULLET3%%", ""), ("%%BULLET4%%", ""), ("%%BULLET5%%", ""),
    ("%%BULLET6%%", ""),
    ("%%AUTORESPONDER%%", CLI_SETTINGS["Autoresponder"]),
]


def sed_escape_pattern(text):
    return "".join("\\" + c if c in "\\/.*[]^$" else c for c in text)


def sed_escape_value(text):
    return "".join("\\" + c if c in "\\/&" else c for c in text)


def median(values):
    return statistics.median(values)


def fast_temp_dir():
    # tmpfs where there is one, so the disk does not time the peers' and optiloom-cli's writes.
    base = "/dev/shm" if os.path.isdir("/dev/shm") and os.access("/dev/shm", os.W_OK) else None
    return Path(tempfile.mkdtemp(prefix="optiloom-bench-", dir=base))


def machine():
    cpu = "unknown CPU"
    for line in Path("/proc/cpuinfo").read_text().splitlines():
        if line.startswith("model name"):
            cpu = line.split(":", 1)[1].strip()
            break
    memory_kb = 0
    for line in Path("/proc/meminfo").read_text().splitlines():
        if line.startswith("MemTotal"):
            memory_kb = int(line.split()[1])
    qt = subprocess.run(["dpkg-query", "-W", "-f=${Version}", "libqt6core6"], capture_output=True, text=True)
    return (f"{cpu}, {os.cpu_count()} cores, {memory_kb / 1024 / 1024:.1f} GiB, Linux {platform.release()}, "
            f"Qt {qt.stdout.strip() or '?'}, Python {platform.python_version()}, "
            f"load average at start {os.getloadavg()[0]:.2f}")


class Xvfb:
    """An X server of its own for the start-up runs."""

    def __enter__(self):
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as display:
            self.display = ":" + display.readline().strip()
        return self

    def __exit__(self, *exc):
        self.process.terminate()
        self.process.wait(timeout=10)


def start_up(build, runs):
    probe = build / "bench/startup/liboptiloom_first_frame_probe.so"
    bare = str(build / "bench/startup/optiloom_bare_window")
    programs = {"bare": [bare], "bare_text": [bare, "--text"], "optiloom": [str(build / "app/optiloom")]}
    work = Path(tempfile.mkdtemp(prefix="optiloom-startup-"))
    os.chmod(work, 0o700)
    frame_file = work / "first-frame"
    results = {name: [] for name in programs}
    with Xvfb() as x:
        env = dict(os.environ, DISPLAY=x.display, XDG_RUNTIME_DIR=str(work), LD_PRELOAD=str(probe),
                   FIRST_FRAME_FILE=str(frame_file), QT_QPA_PLATFORM="xcb")
        env.pop("WAYLAND_DISPLAY", None)

        def run(command):
            frame_file.unlink(missing_ok=True)
            started = time.clock_gettime_ns(time.CLOCK_MONOTONIC)
            pid = os.posix_spawn(command[0], command, env)
            _, status = os.waitpid(pid, 0)
            if status != 0 or not frame_file.exists():
                sys.exit(f"compare: {' '.join(command)} did not report its first frame (status {status})")
            frame_time, peak_kib = (int(field) for field in frame_file.read_text().split())
            return (frame_time - started) / 1e6, peak_kib / 1024

        for _ in range(2):  # warm the page cache and the font cache
            for command in programs.values():
                run(command)
        for _ in range(runs):  # alternating, so a busy moment hits both alike
            for name, command in programs.items():
                results[name].append(run(command))
    shutil.rmtree(work, ignore_errors=True)
    summary = {name: (median(r[0] for r in rows), median(r[1] for r in rows)) for name, rows in results.items()}
    return summary, results


def google_benchmark(executable, arguments=(), env=None):
    with tempfile.NamedTemporaryFile(suffix=".json") as out:
        subprocess.run([str(executable), f"--benchmark_out={out.name}", "--benchmark_out_format=json", *arguments],
                       check=True, env=env)
        data = json.load(open(out.name))
    rows = {}
    for row in data["benchmarks"]:
        if row.get("run_type") == "aggregate" and row.get("aggregate_name") != "median":
            continue
        # "BM_PasteFloor/1/iterations:1/repeats:3/real_time" is keyed "BM_PasteFloor/1".
        key = "/".join(part for part in row["run_name"].split("/") if ":" not in part and part != "real_time")
        rows[key] = row
    return rows


def window(build):
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    runtime = Path(tempfile.mkdtemp(prefix="optiloom-window-"))
    os.chmod(runtime, 0o700)
    env["XDG_RUNTIME_DIR"] = str(runtime)
    try:
        return google_benchmark(build / "bench/window/optiloom_bench_window", env=env)
    finally:
        shutil.rmtree(runtime, ignore_errors=True)


def timed(argv, stdout=None, env=None):
    started = time.perf_counter()
    subprocess.run(argv, check=True, stdout=stdout, env=env)
    return time.perf_counter() - started


def generation(build, megabytes, repeats=3):
    work = fast_temp_dir()
    try:
        template = work / "app/Templates/Bench.tem"
        template.parent.mkdir(parents=True)
        subprocess.run([str(build / "bench/optiloom_bench_generate"), "--write-template", str(template),
                        str(megabytes)], check=True)
        passes = work / "passes.tsv"
        passes.write_bytes(b"".join(f"{p}\t{v}\n".encode() for p, v in PASSES))
        sed_script = work / "passes.sed"
        sed_script.write_text("".join(f"s/{sed_escape_pattern(p)}/{sed_escape_value(v)}/g\n" for p, v in PASSES))
        cli = [str(build / "app/optiloom-cli"), "generate", "--app-dir", str(work / "app"), "--template", "Bench"]
        for key, value in CLI_SETTINGS.items():
            cli += ["--set", f"{key}={value}"]
        outputs = {name: work / f"{name}.htm" for name in ("optiloom", "python", "sed")}
        sed_env = dict(os.environ, LC_ALL="C")
        commands = {
            "optiloom": lambda: timed(cli + ["--output", str(outputs["optiloom"])]),
            "python": lambda: timed([sys.executable, str(SOURCE / "bench/peers/replace.py"), str(template),
                                     str(passes), str(outputs["python"])]),
            "sed": lambda: timed(["sed", "-f", str(sed_script), str(template)],
                                 stdout=open(outputs["sed"], "wb"), env=sed_env),
        }
        times = {name: [] for name in commands}
        for _ in range(repeats):
            for name, command in commands.items():
                times[name].append(command())
        reference = outputs["optiloom"].read_bytes()
        equal = {name: path.read_bytes() == reference for name, path in outputs.items()}
        sizes = (template.stat().st_size, len(reference))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return {name: median(values) for name, values in times.items()}, equal, sizes


def print_start_up(summary):
    (bare_ms, bare_mb), (ours_ms, ours_mb) = summary["bare"], summary["optiloom"]
    print("| Start-up (median) | bare Qt window | Optiloom | ratio | goal |")
    print("|---|---|---|---|---|")
    print(f"| time to first frame | {bare_ms:.1f} ms | {ours_ms:.1f} ms | {ours_ms / bare_ms:.2f} | <= 1.25 |")
    print(f"| peak memory | {bare_mb:.1f} MB | {ours_mb:.1f} MB | {ours_mb / bare_mb:.2f} | <= 1.25 |")
    print()
    # A reference beside the floor: the same window with a caption and a button, which reads the font
    # configuration and draws text as Optiloom's start page must.
    text_ms, text_mb = summary["bare_text"]
    print("| Start-up (median) | bare window with a caption and a button | Optiloom | ratio |")
    print("|---|---|---|---|")
    print(f"| time to first frame | {text_ms:.1f} ms | {ours_ms:.1f} ms | {ours_ms / text_ms:.2f} |")
    print(f"| peak memory | {text_mb:.1f} MB | {ours_mb:.1f} MB | {ours_mb / text_mb:.2f} |")
    print()


def print_window(rows):
    print("| The window (median of 3) | toolkit floor | Optiloom | ratio | goal |")
    print("|---|---|---|---|---|")
    for arg, shape in (("1", "one line"), ("0", "80-character lines")):
        floor = rows[f"BM_PasteFloor/{arg}"]["real_time"]
        ours = rows[f"BM_PasteNextFinish/{arg}"]["real_time"]
        print(f"| 2 MB paste, Next, Finish: {shape} | {floor:.0f} ms | {ours:.0f} ms | {ours / floor:.2f} | <= 1.00 |")
    print(f"| choosing another template on step 1 | | {rows['BM_ChooseTemplate']['real_time']:.1f} ms | | reported |")
    load = rows["BM_LoadConfiguration3MB"]
    print(f"| Load Configuration, {load.get('file_MB', 3):.1f} MB settings.dat | | {load['real_time']:.0f} ms | | "
          "reported |")
    print()


def print_generation(megabytes, times, equal, sizes, series):
    fastest_peer = min(("python", "sed"), key=lambda name: times[name])
    print(f"| Generation, {sizes[0] / 2**20:.0f} MB template, whole process (median of 3) | time | output equal "
          "| optiloom faster by |")
    print("|---|---|---|---|")
    labels = {"optiloom": "optiloom-cli generate", "python": "Python bytes.replace, 35 passes",
              "sed": "LC_ALL=C sed, 35 s///g"}
    for name in ("optiloom", "python", "sed"):
        factor = "" if name == "optiloom" else f"{times[name] / times['optiloom']:.2f} x"
        print(f"| {labels[name]} | {times[name]:.2f} s | {'yes' if equal[name] else 'NO'} | {factor} |")
    print(f"\nAgainst the fastest peer ({fastest_peer}): {times[fastest_peer] / times['optiloom']:.2f} times faster "
          "(goal: at least 2).\n")
    print("| GeneratePage in memory | 12.5 MB | 25 MB | 50 MB | 100 MB |")
    print("|---|---|---|---|---|")
    for name, label in (("BM_GeneratePage", "GeneratePage"), ("BM_MemmemFloor", "35 memmem scans (floor)"),
                        ("BM_NormalizeLineBreaks", "of which the line ends")):
        cells = [f"{series[f'{name}/{arg}']['real_time']:.0f} ms" for arg in (100, 200, 400, 800)]
        print(f"| {label} | " + " | ".join(cells) + " |")
    per_mb = [series[f"BM_GeneratePage/{arg}"]["real_time"] / (arg / 8) for arg in (100, 200, 400, 800)]
    floor = [series[f"BM_GeneratePage/{arg}"]["real_time"] / series[f"BM_MemmemFloor/{arg}"]["real_time"]
             for arg in (100, 200, 400, 800)]
    print("| ms per MB | " + " | ".join(f"{v:.2f}" for v in per_mb) + " |")
    print("| times the floor | " + " | ".join(f"{v:.2f}" for v in floor) + " |")
    print()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=str(SOURCE / "build/bench"))
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--generate-mb", type=float, default=50)
    parser.add_argument("--only", default="others,startup,window,generation")
    args = parser.parse_args()
    build = Path(args.build).resolve()
    parts = set(args.only.split(","))

    results = {}
    # Every other benchmark executable, in bench/ or a folder of its own (publish/), runs for its own report.
    own_table = {"optiloom_bench_generate", "optiloom_bench_window"}
    for executable in sorted((build / "bench").glob("**/optiloom_bench_*")):
        if executable.is_file() and executable.name not in own_table and "others" in parts:
            subprocess.run([str(executable)], check=True)
    if "generation" in parts:
        results["series"] = google_benchmark(build / "bench/optiloom_bench_generate")
        results["generation"] = generation(build, args.generate_mb)
    if "window" in parts:
        results["window"] = window(build)
    if "startup" in parts:
        results["startup"] = start_up(build, args.runs)

    print(f"\n## Optiloom side by side, {time.strftime('%Y-%m-%d %H:%M UTC', time.gmtime())}\n")
    print(f"Machine: {machine()}\n")
    if "startup" in results:
        print_start_up(results["startup"][0])
    if "window" in results:
        print_window(results["window"])
    if "generation" in results:
        print_generation(args.generate_mb, *results["generation"], results["series"])


if __name__ == "__main__":
    main()
