#!/usr/bin/python3
"""Runs one end-to-end scenario of a whole site against the built agent.

usage: run_e2e.py --bin BUILD/bin [--windows-bin WINDOWS-BUILD/bin] [--cycle MS] [--keep] SCENARIO

SCENARIO is "site" (the site runs for several cycles while the database and
the DVR change things) or a fault drill: ftp-down, login-refused,
store-refused, disk-full, db-locked, hive-damaged, agent-killed,
restart-burst.
With --windows-bin the site runs the Windows agent (station.com) under Wine;
--bin then gives the Linux tools around it (trellane-report, dvr-sim). The
drills that damage the Linux registry's hive file, fill a mounted disk or
restart at once stay Linux-only.
Exit status: 0 passed, 1 failed, 77 skipped (the machine cannot stage it).
"""
import argparse
import os
import sys
import time
import traceback

# The harness runs from the source tree, which it must leave as it found it.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from ledger import CheckFailure  # noqa: E402
from scenarios import SCENARIOS, Drill, Skip  # noqa: E402
from trellane_site import HarnessError, Site  # noqa: E402
from wine_site import WineSite  # noqa: E402

EXIT_SKIPPED = 77
WINDOWS_SCENARIOS = ("site", "login-refused", "store-refused", "ftp-down", "agent-killed", "db-locked")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--bin", required=True, help="the build's bin directory (station, station.so, tools)")
    parser.add_argument("--windows-bin", help="the Windows build's bin directory (station.com, station.dll, dvr-sim.exe)")
    parser.add_argument("--cycle", type=int, default=3000, help="the work cycle in milliseconds")
    parser.add_argument("--keep", action="store_true", help="keep the site's directory afterwards")
    parser.add_argument("scenario", choices=sorted(SCENARIOS))
    args = parser.parse_args()

    if args.windows_bin:
        if args.scenario not in WINDOWS_SCENARIOS:
            parser.error("%s runs on Linux only; under Wine: %s" % (args.scenario, ", ".join(WINDOWS_SCENARIOS)))
        site = WineSite(os.path.abspath(args.bin), os.path.abspath(args.windows_bin), work_cycle_ms=args.cycle,
                        keep=args.keep)
    else:
        site = Site(os.path.abspath(args.bin), work_cycle_ms=args.cycle, keep=args.keep)
    drill = Drill(site, lambda line: print(line, flush=True))
    drill.say("%s: site in %s, work cycle %d ms" % (args.scenario, site.root, args.cycle))
    failed = True
    try:
        SCENARIOS[args.scenario](drill)
        failed = False
        drill.say("PASSED in %.0f s" % (time.monotonic() - drill.started))
        return 0
    except Skip as skip:
        failed = False
        print("SKIPPED: %s" % skip, flush=True)
        return EXIT_SKIPPED
    except (CheckFailure, HarnessError) as failure:
        print("FAILED: %s" % failure, flush=True)
    except Exception:
        print("FAILED: the harness broke:\n%s" % traceback.format_exc(), flush=True)
    finally:
        if failed:
            print("--- the agent's log (end) ---\n%s" % site.log()[-6000:].replace("\r\n", "\n"))
            errors = site.agent_errors().strip()
            if errors:
                print("--- the agent's error output (end) ---\n%s" % errors[-3000:])
        site.close(failed)
    return 1


if __name__ == "__main__":
    sys.exit(main())
