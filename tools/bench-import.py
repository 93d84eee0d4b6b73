#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Measures `zelmora-route import-gtfs` on a synthetic city feed, beside Python's csv module
reading the same files in the same run, and on hostile archives.

    tools/bench-import.py BUILD [--runs N] [--before TOOL] [--hostile] [--no-city]

The city feeds (1x: 5,000 stops, 30,000 trips, 1,000,000 stop times, about 44 MB; and 4x)
are written by tools/make-city-feed.py into BUILD/bench-data on the first run. Each figure is
the median of N runs (wall time; resident memory as GNU time's maximum resident set size).
Targets: the import of one trip and --list each take at most 0.3 of Python's csv reading,
with at most 40 MB resident on the 1x feed; on the 4x feed the ratio stays within 1.2 of
the 1x ratio and the memory within 2x the 1x figure.

--hostile also runs the archives that probe the limits: 200 MB of blank lines in
stop_times.txt, seven entries just under 512 MB each (honest sizes, and sizes that lie), one
quoted field of 500 MB and a ZIP64 entry declaring 9,999,212,365 bytes. --before TOOL runs
another build of zelmora-route on the same inputs (the hostile archives that took that
build minutes and gigabytes only with --before-all).
"""
import argparse
import os
import statistics
import struct
import subprocess
import sys
import tempfile
import time
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
MB = 1024 * 1024


def measure(args, cwd=None):
    """Wall seconds, maximum resident MB, exit code and the first line of stderr."""
    with tempfile.NamedTemporaryFile("r", suffix=".rss") as rss:
        start = time.perf_counter()
        p = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", rss.name] + args, cwd=cwd,
                           stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        wall = time.perf_counter() - start
        kb = int(rss.read().strip().splitlines()[-1])
    err = p.stderr.decode("utf-8", "replace").strip().splitlines()
    return wall, kb / 1024, p.returncode, err[0] if err else ""


PYTHON_CSV = """import csv, glob, os, sys
for f in sorted(glob.glob(os.path.join(sys.argv[1], "*.txt"))):
    with open(f, newline="", encoding="utf-8-sig") as h:
        for row in csv.reader(h):
            pass
"""


def city_feed(data, scale):
    folder = os.path.join(data, f"city{scale}")
    stamp = os.path.join(folder, ".trip")
    if not os.path.exists(stamp):
        trip = subprocess.run([sys.executable, os.path.join(HERE, "make-city-feed.py"), folder, "--scale", str(scale)],
                              check=True, capture_output=True, text=True).stdout.strip()
        with open(stamp, "w") as f:
            f.write(trip)
    with open(stamp) as f:
        trip = f.read().strip()
    size = sum(os.path.getsize(os.path.join(folder, n)) for n in os.listdir(folder) if n.endswith(".txt"))
    return folder, trip, size


def bench_city(tools, data, runs):
    out = tempfile.mkdtemp(prefix="zelmora-bench-")
    results = {}
    for scale in (1, 4):
        folder, trip, size = city_feed(data, scale)
        print(f"\n{scale}x feed: {folder} ({size / MB:.1f} MiB; trip {trip})")
        commands = [("Python csv, every file", [sys.executable, "-c", PYTHON_CSV, folder])]
        for name, tool in tools:
            commands.append((f"{name} one trip", [tool, "import-gtfs", folder, "--trip", trip, "--number", "1", "-o", out]))
            commands.append((f"{name} --list", [tool, "import-gtfs", folder, "--list"]))
        # In rounds, each command once a round, so that the machine's load weighs on all
        # alike; a ratio is the median of each round's ratio to Python's time.
        got = {label: [] for label, _ in commands}
        for _ in range(runs):
            for label, args in commands:
                got[label].append(measure(args))
        py = [g[0] for g in got[commands[0][0]]]
        for label, _ in commands:
            runs_of = got[label]
            t = statistics.median(g[0] for g in runs_of)
            rss = statistics.median(g[1] for g in runs_of)
            ratio = statistics.median(g[0] / p for g, p in zip(runs_of, py))
            rc, err = runs_of[0][2], runs_of[0][3]
            note = "" if rc == 0 else f"  exit {rc}: {err}"
            share = "" if label == commands[0][0] else f"  {ratio:5.2f} of Python"
            print(f"  {label:40s} {t:6.3f} s  {rss:7.1f} MB{share}{note}")
            results[(label, scale)] = (ratio, rss)
    print("\nTargets (the build under test):")
    name = tools[0][0]
    for what in ("one trip", "--list"):
        r1, m1 = results[(f"{name} {what}", 1)]
        r4, m4 = results[(f"{name} {what}", 4)]
        checks = [(f"{what}: 1x ratio {r1:.2f} <= 0.30", r1 <= 0.30),
                  (f"{what}: 1x memory {m1:.1f} MB <= 40 MB", m1 <= 40),
                  (f"{what}: 4x ratio {r4:.2f} <= 1.2 x 1x ratio ({1.2 * r1:.2f})", r4 <= 1.2 * r1),
                  (f"{what}: 4x memory {m4:.1f} MB <= 2 x 1x memory ({2 * m1:.1f} MB)", m4 <= 2 * m1)]
        for text, ok in checks:
            print(f"  {'met   ' if ok else 'MISSED'} {text}")


# --- hostile archives ---------------------------------------------------------------------

def write_zip(path, entries):
    """A .zip written by hand: entries of (name, chunks, declared size or None). Deflated;
    the declared size (local header and central directory) may differ from the real one,
    and a size of 4 GiB or more is declared in a ZIP64 extra field."""
    with open(path, "wb") as f:
        directory = b""
        for name, chunks, declared in entries:
            name = name.encode()
            offset = f.tell()
            f.write(b"\0" * (30 + len(name) + 20))  # header and room for a ZIP64 field
            comp = zlib.compressobj(1, zlib.DEFLATED, -15)
            crc, size, csize = 0, 0, 0
            for chunk in chunks:
                crc, size = zlib.crc32(chunk, crc), size + len(chunk)
                data = comp.compress(chunk)
                csize += len(data)
                f.write(data)
            data = comp.flush()
            csize += len(data)
            f.write(data)
            end = f.tell()
            declared = size if declared is None else declared
            zip64 = declared >= 0xFFFFFFFF
            extra = struct.pack("<HHQQ", 1, 16, declared, csize) if zip64 else b"\0" * 20
            extra_id = extra if zip64 else struct.pack("<HH", 0xCAFE, 16) + b"\0" * 16
            sizes = (0xFFFFFFFF, 0xFFFFFFFF) if zip64 else (csize, declared)
            head = struct.pack("<IHHHHHIIIHH", 0x04034B50, 45, 0x0800, 8, 0, 0x21, crc, sizes[0], sizes[1],
                               len(name), len(extra_id))
            f.seek(offset)
            f.write(head + name + extra_id)
            f.seek(end)
            directory += struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 45, 45, 0x0800, 8, 0, 0x21, crc, sizes[0],
                                     sizes[1], len(name), len(extra_id), 0, 0, 0, 0, offset) + name + extra_id
        start = f.tell()
        f.write(directory)
        f.write(struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, len(entries), len(entries), len(directory), start, 0))


def small_feed():
    return {
        "stops.txt": b"stop_id,stop_name,zone_id\nS1,A,Z\nS2,B,Z\n",
        "routes.txt": b"route_id,route_short_name\nR,1\n",
        "trips.txt": b"route_id,service_id,trip_id\nR,S,T\n",
        "stop_times.txt": b"trip_id,stop_id,stop_sequence,arrival_time,departure_time\nT,S1,1,08:00:00,08:00:00\n"
                          b"T,S2,2,08:05:00,08:05:00\n",
        "fare_attributes.txt": b"fare_id,price,currency_type\nF,100,JPY\n",
        "fare_rules.txt": b"fare_id,origin_id,destination_id\nF,Z,Z\n",
        "translations.txt": b"trans_id,lang,translation\nA,ja-Hrkt,\xe3\x81\x82\n",
    }


def blank_chunks(total, line=b"\n"):
    chunk = line * (MB // len(line))
    left = total
    while left > 0:
        yield chunk[:left]
        left -= len(chunk)


def hostile_archives(data):
    made = []
    feed = small_feed()

    def archive(name, entries):
        path = os.path.join(data, name)
        if not os.path.exists(path):
            write_zip(path + ".part", entries)
            os.replace(path + ".part", path)
        made.append(path)

    def with_entries(replace):
        return [(n, replace[n] if n in replace else iter([b]), d) for n, b, d in
                [(n, b, None) for n, b in feed.items()]]

    # 200 MB of blank lines after stop_times.txt's records.
    archive("blank-200mb.zip", [(n, iter([b]) if n != "stop_times.txt" else
                                 iter([b] + list(blank_chunks(200 * MB))), None) for n, b in feed.items()])
    # Seven entries, each the records and blank lines up to just under 512 MB.
    just_under = 512 * MB - 1024
    archive("seven-512mb.zip", [(n, iter([b] + list(blank_chunks(just_under - len(b)))), None)
                                for n, b in feed.items()])
    archive("seven-512mb-lying.zip", [(n, iter([b] + list(blank_chunks(just_under - len(b)))), 1000)
                                      for n, b in feed.items()])
    # One quoted field of 500 MB in stops.txt.
    archive("field-500mb.zip", [(n, iter([b]) if n != "stops.txt" else
                                 iter([b"stop_id,stop_name,zone_id\nS1,A,Z\nS2,\""] + list(blank_chunks(500 * MB, b"x"))
                                      + [b"\",Z\n"]), None) for n, b in feed.items()])
    # A ZIP64 entry declaring 9,999,212,365 bytes (it holds 10 MB of blank lines).
    archive("zip64-declared.zip", [(n, iter([b]) if n != "stop_times.txt" else
                                    iter([b] + list(blank_chunks(10 * MB))), 9999212365 if n == "stop_times.txt" else None)
                                   for n, b in feed.items()])
    return made


def bench_hostile(tools, data, before_all):
    print("\nHostile archives (one run each):")
    out = tempfile.mkdtemp(prefix="zelmora-bench-")
    heavy = ("seven-512mb.zip", "seven-512mb-lying.zip")
    for path in hostile_archives(data):
        print(f"  {os.path.basename(path)} ({os.path.getsize(path) / MB:.1f} MiB)")
        for i, (name, tool) in enumerate(tools):
            if i > 0 and os.path.basename(path) in heavy and not before_all:
                print(f"    {name:8s} (not run: --before-all)")
                continue
            t, rss, rc, err = measure([tool, "import-gtfs", path, "--trip", "T", "--number", "1", "-o", out])
            print(f"    {name:8s} {t:7.2f} s  {rss:8.1f} MB  exit {rc}  {err[:150]}")


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("build")
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--before", help="another zelmora-route to measure beside")
    ap.add_argument("--hostile", action="store_true")
    ap.add_argument("--before-all", action="store_true")
    ap.add_argument("--no-city", action="store_true")
    a = ap.parse_args()
    tools = [("import", os.path.join(a.build, "zelmora-route"))]
    if a.before:
        tools.append(("before", a.before))
    data = os.path.join(a.build, "bench-data")
    os.makedirs(data, exist_ok=True)
    print(f"zelmora-route import-gtfs benchmark; load average {os.getloadavg()[0]:.1f} on {os.cpu_count()} CPUs")
    if not a.no_city:
        bench_city(tools, data, a.runs)
    if a.hostile:
        bench_hostile(tools, data, a.before_all)


if __name__ == "__main__":
    main()
