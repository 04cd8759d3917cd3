#!/usr/bin/python3
"""Figures of a whole site: the time of one report cycle with a full window of
2000 rows and 16 cameras that all finish a recording every cycle, and the CPU
the agent uses while it waits idle for a minute. Prints figures; not a test.

usage: bench_e2e.py --bin BUILD/bin [--cycles N] [--idle-seconds S]

A cycle's time is read from the server's side: the agent waits one work
cycle after a report went out, so the time between two arrivals, less the
work cycle, is what the next cycle took from its start to the server's reply
(building the report, the database pass, encryption and the upload).
"""
import argparse
import os
import statistics
import sys
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "e2e"))

from ledger import Ledger  # noqa: E402
from trellane_site import Site  # noqa: E402

CAMERAS = 16
WINDOW = 2000
WORK_CYCLE_MS = 2000


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    # utime and stime are fields 14 and 15 of the line, 12 and 13 after ")".
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def record_on_every_camera(site, number):
    for camera in range(CAMERAS):
        site.dvr("record", "--camera", str(camera), "--kind", "MDET" if camera % 2 else "NORM",
                 "--number", str(number))


def measure_cycles(bin_dir, cycles):
    site = Site(bin_dir, work_cycle_ms=WORK_CYCLE_MS, cameras=CAMERAS)
    try:
        # A backlog of full windows, so that every cycle carries 2000 rows.
        site.set_up(trans_rows=WINDOW * (cycles + 1), log_rows=0, shifts=0)
        record_on_every_camera(site, 1183400000)
        site.start_agent()
        site.wait_reports(1, 120)
        for n in range(1, cycles + 1):
            # The agent waits a work cycle now: 16 recordings finish meanwhile.
            record_on_every_camera(site, 1183400000 + n)
            site.wait_reports(n + 1, 120 + WORK_CYCLE_MS / 1000)
        receipts = site.server.received()
        site.stop_agent()
        reports = Ledger(site).reports()
        print("One report cycle, a window of %d rows, %d cameras on with a signal, each finishing a "
              "recording every cycle (work cycle %d ms):" % (WINDOW, CAMERAS, WORK_CYCLE_MS))
        times = []
        for earlier, later, report in zip(receipts, receipts[1:], reports[1:]):
            ms = (later.time - earlier.time) * 1000 - WORK_CYCLE_MS
            times.append(ms)
            rows = len(report.rows)
            cameras = sum(1 for tag, _ in report.elements if tag.startswith("KVCAMERA"))
            print("  cycle %d: %6.0f ms  (%d rows, %d cameras, %d bytes encrypted)"
                  % (report.index, ms, rows, cameras, os.path.getsize(later.path)))
        print("  median %.0f ms, fastest %.0f ms, slowest %.0f ms over %d cycles"
              % (statistics.median(times), min(times), max(times), len(times)))
    finally:
        site.close(False)


def measure_idle(bin_dir, seconds):
    # A work cycle of ten minutes: after its first report the agent only waits.
    site = Site(bin_dir, work_cycle_ms=600000, cameras=CAMERAS)
    try:
        site.set_up(trans_rows=100, log_rows=0, shifts=0)
        pid = site.start_agent()
        site.wait_reports(1, 120)
        time.sleep(2)
        before, start = cpu_seconds(pid), time.monotonic()
        time.sleep(seconds)
        used, elapsed = cpu_seconds(pid) - before, time.monotonic() - start
        site.stop_agent()
        print("The agent idle between reports for %.0f s: %.2f s of CPU (%.3f %% of one core)"
              % (elapsed, used, 100 * used / elapsed))
    finally:
        site.close(False)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--bin", required=True, help="the build's bin directory (station, station.so, tools)")
    parser.add_argument("--cycles", type=int, default=6, help="cycles to time (default 6)")
    parser.add_argument("--idle-seconds", type=int, default=60, help="how long to watch the idle agent (default 60)")
    args = parser.parse_args()
    bin_dir = os.path.abspath(args.bin)
    measure_cycles(bin_dir, args.cycles)
    measure_idle(bin_dir, args.idle_seconds)
    return 0


if __name__ == "__main__":
    sys.exit(main())
