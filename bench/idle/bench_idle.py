#!/usr/bin/python3
"""Wake-ups and CPU of an idle agent: a site with the default work cycle of ten
minutes, watched for a minute after its first report went out. Everything the
agent waits for is an event or a descriptor, so the anchor of both figures is
0. Prints figures; not a test.

usage: bench_idle.py --bin BUILD/bin [--seconds S]

CPU is read from the scheduler's counts over one window and the system calls are counted by
`strace -c -f` over a second one, so tracing does not inflate the CPU.
"""
import argparse
import os
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "e2e"))

from trellane_site import Site  # noqa: E402

DEFAULT_WORK_CYCLE_MS = 600000


def cpu_seconds(pid):
    """CPU of every thread of pid so far. The scheduler's count is in
    nanoseconds; /proc/PID/stat counts clock ticks of 10 ms, too coarse for
    a minute of an idle program."""
    total = 0
    task_dir = "/proc/%d/task" % pid
    for task in os.listdir(task_dir):
        try:
            with open(os.path.join(task_dir, task, "schedstat")) as schedstat:
                total += int(schedstat.read().split()[0])
        except (FileNotFoundError, ProcessLookupError):
            pass  # a thread that ended meanwhile
    return total / 1e9


def count_system_calls(pid, seconds):
    """The calls of every thread of pid over the window: {name: count}."""
    with tempfile.NamedTemporaryFile(prefix="trellane-idle-", suffix=".strace") as out:
        tracer = subprocess.Popen(["strace", "-c", "-f", "-q", "-o", out.name, "-p", str(pid)],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(seconds)
        tracer.send_signal(subprocess.signal.SIGINT)
        tracer.wait(30)
        calls = {}
        for line in open(out.name):
            fields = line.split()
            # "% time seconds usecs/call calls [errors] syscall", one per call.
            if len(fields) >= 5 and fields[0][0].isdigit() and fields[-1] != "total":
                calls[fields[-1]] = int(fields[3])
        return calls


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--bin", required=True, help="the build's bin directory (station, station.so, tools)")
    parser.add_argument("--seconds", type=int, default=60, help="length of each window (default 60)")
    args = parser.parse_args()
    site = Site(os.path.abspath(args.bin), work_cycle_ms=DEFAULT_WORK_CYCLE_MS)
    try:
        site.set_up(trans_rows=100, log_rows=0, shifts=0)
        pid = site.start_agent()
        site.wait_reports(1, 120)
        time.sleep(2)
        before, start = cpu_seconds(pid), time.monotonic()
        time.sleep(args.seconds)
        used, elapsed = cpu_seconds(pid) - before, time.monotonic() - start
        calls = count_system_calls(pid, args.seconds)
        site.stop_agent()
    finally:
        site.close(False)
    total = sum(calls.values())
    busiest = ", ".join("%s %d" % item for item in sorted(calls.items(), key=lambda item: -item[1])[:4])
    print("idle agent, default work cycle, %d s windows:" % args.seconds)
    print("  wake-ups: %d system calls (%.2f a second)%s; anchor 0"
          % (total, total / args.seconds, " - " + busiest if busiest else ""))
    print("  CPU: %.4f s in %.0f s, %.4f %% of one core; anchor 0" % (used, elapsed, 100 * used / elapsed))
    return 0


if __name__ == "__main__":
    sys.exit(main())
