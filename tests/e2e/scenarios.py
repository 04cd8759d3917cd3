"""The end-to-end run of a site and the fault drills. Each scenario sets up
its own site, drives it, and raises CheckFailure or HarnessError when the
server's side or the agent's log shows something wrong."""
import os
import sqlite3
import subprocess
import time

from ledger import MARK_POSITIONS_UNSTORABLE, CheckFailure, DvrExpectations, Ledger
from report_server import READ_ONLY, READ_WRITE
from trellane_site import INCREMENTAL, PASSWORD, HarnessError, eventually

STARTUP_S = 60          # the first report goes out as soon as the run starts
RETRY_S = 60            # a failed cycle is tried again after one minute
SLACK_S = 30            # room for a slow machine (sanitizer builds)
SETTLE_S = 1.0          # after a report arrived: the agent stores its positions


class Skip(Exception):
    pass


class Drill:
    """What every scenario shares: the site, the server's ledger, and the
    closing checks."""

    def __init__(self, site, out):
        self.site = site
        self.out = out
        self.ledger = Ledger(site)
        self.dvr = DvrExpectations()
        self.started = time.monotonic()
        self.on = self.signal = range(site.cameras)
        self.names = {camera: "Cam %d at till %d" % (camera, camera) for camera in range(site.cameras)}

    def say(self, text):
        self.out("[%5.1f s] %s" % (time.monotonic() - self.started, text))

    def set_up(self, trans_rows, log_rows):
        self.site.set_up(trans_rows=trans_rows, log_rows=log_rows, names=self.names)

    def start(self):
        # A new run reports the whole status and every camera name first.
        self.dvr.forget_reported()
        self.dvr.status(self.site.cameras, self.on, self.signal, self.received())
        for camera, name in self.names.items():
            self.dvr.camera_name(camera, name, self.received())
        self.site.start_agent()
        return self.wait_report()

    # What the DVR does, and so what the next report must show.

    def record(self, camera, number, motion=False):
        self.site.dvr("record", "--camera", str(camera), "--kind", "MDET" if motion else "NORM",
                      "--number", str(number))
        self.dvr.recording(camera, number, motion, self.received())

    def set_status(self, on, signal):
        self.on, self.signal = on, signal
        self.site.dvr("status", "--total", str(self.site.cameras), "--on", ",".join(map(str, on)) or "none",
                      "--signal", ",".join(map(str, signal)) or "none")
        self.dvr.status(self.site.cameras, on, signal, self.received())

    def rename(self, camera, name):
        self.names[camera] = name
        self.site.dvr("camera-name", str(camera), name)
        self.dvr.camera_name(camera, name, self.received())

    def received(self):
        return len(self.site.server.received())

    def wait_report(self, timeout=None):
        """Waits for the next report and lets the agent store its positions."""
        count = self.received() + 1
        self.site.wait_reports(count, timeout or STARTUP_S)
        time.sleep(SETTLE_S)
        self.check_positions()
        return count

    def wait_failure(self, text, timeout, seen=None):
        """Waits for one more log entry text than seen (by default, than the
        log holds now)."""
        count = (self.site.log_count(text) if seen is None else seen) + 1
        self.site.wait_log(text, count, timeout)
        self.say('the log says "%s"' % text)
        self.check_positions()

    def check_positions(self):
        positions = self.site.positions()
        time.sleep(0.2)  # a report the agent heard arrive is in the journal
        self.ledger.check_positions(positions, INCREMENTAL, ["tblShifts"])

    def drained(self):
        positions = self.site.positions() or {}
        return all(positions.get(t, 0) == self.site.next_key[t] - 1 for t in INCREMENTAL) and \
            positions.get("tblShifts", 0) == len(self.site.rows["tblShifts"])

    def finish(self, expected_log):
        """The agent goes on reporting: new rows arrive, the backlog is worked
        off; then the run ends cleanly and nothing is missing."""
        self.site.add_rows("tblTrans", 40)
        self.site.add_rows("tblLog", 5)
        before = self.received()
        self.wait_report(self.site.work_cycle_ms / 1000 + RETRY_S + SLACK_S)
        self.wait_report(self.site.work_cycle_ms / 1000 + SLACK_S)
        eventually(self.drained, 20 * self.site.work_cycle_ms / 1000 + SLACK_S, "the backlog to be worked off")
        code = self.site.stop_agent()
        if code != 0:
            raise CheckFailure("the agent ended with %s after Ctrl-C:\n%s" % (code, self.site.agent_errors()))
        self.check_positions()
        again = self.ledger.check_rows()
        replaced = self.ledger.check_names()
        log = self.site.log()
        for text in expected_log + ["Trellane exited."]:
            if "] " + text not in log:
                raise CheckFailure('the log lacks "%s":\n%s' % (text, log[-4000:]))
        rows = sum(len(r) for r in self.site.rows.values())
        self.say("%d reports, the last %d after the drill's faults and changes; %d rows, all delivered; "
                 "lost: none" % (self.received(), self.received() - before, rows))
        self.say("rows delivered twice: %d%s" % (sum(again.values()), "".join(
            " (%d because the %s)" % (n, why) for why, n in sorted(again.items()))))
        if replaced:
            self.say("reports that came under the name of an unacknowledged earlier one: %d" % replaced)
        self.dvr.check(self.ledger.elements(("KVCAMERA", "KVMDET", "CAMERA", "SIGNALON")))
        self.say("status, recordings and camera names arrived as they changed (%d changes)" % len(self.dvr.expected))
        return again


def run_site(drill):
    """Several cycles while the database and the DVR change things; every
    change arrives, in order, in the report after it."""
    site = drill.site
    drill.set_up(trans_rows=2300, log_rows=40)
    drill.start()
    first = drill.ledger.reports()[0]
    keys = [key for table, key, _ in first.rows if table == "tblTrans"]
    if keys != list(range(1, 2001)):
        raise CheckFailure("the first report should carry tblTrans keys 1 to 2000 (one window), not %d rows" % len(keys))
    drill.say("report 1: tblTrans keys 1..2000 (one window of 2000), camera names and status")

    for step in range(1, 7):
        site.add_rows("tblTrans", 7 * step)
        site.add_rows("tblLog", 3)
        drill.record(step % site.cameras, 1183456700 + step, motion=step % 2 == 0)
        if step in (2, 5):
            on = [c for c in range(site.cameras) if c != step]
            drill.set_status(on, [c for c in on if c % 3 != 0])
        if step in (3, 4):
            drill.rename(step - 2, "Renamed %d" % step)
        drill.wait_report(site.work_cycle_ms / 1000 + SLACK_S)
    drill.say("6 cycles with new rows, recordings, 2 status changes and 2 camera renames")

    again = drill.finish([])
    if again:
        raise CheckFailure("rows came twice in a run without faults: %s" % again)


def drill_ftp_down(drill):
    site = drill.site
    drill.set_up(trans_rows=300, log_rows=40)
    drill.start()
    # Counted first: a cycle may fail while the DVR's changes below are made.
    refused = site.log_count("FTP Error: 12029")
    site.server.stop()
    drill.say("the FTP server is down")
    site.add_rows("tblTrans", 30)
    # The DVR goes on meanwhile; what it did must arrive once the server is back.
    drill.record(1, 1183457001, motion=True)
    drill.set_status(range(site.cameras), [0, 1])
    drill.rename(2, "Back door")
    drill.wait_failure("FTP Error: 12029", site.work_cycle_ms / 1000 + SLACK_S, seen=refused)
    site.add_rows("tblTrans", 30)
    site.add_rows("tblLog", 4)
    drill.wait_failure("FTP Error: 12029", RETRY_S + SLACK_S)
    drill.say("two cycles failed; the FTP server is back")
    site.server.start()
    drill.finish(["FTP Error: 12029", "Send Data Error: "])


def drill_login_refused(drill):
    site = drill.site
    drill.set_up(trans_rows=300, log_rows=40)
    drill.start()
    site.server.set_password("changed-on-the-server")
    drill.say("the server refuses the site's login")
    site.add_rows("tblTrans", 25)
    drill.record(3, 1183457003)
    drill.wait_failure("Invalid User ID or Password to Vududizir server.", site.work_cycle_ms / 1000 + SLACK_S)
    site.server.set_password(PASSWORD)
    drill.say("the login is accepted again")
    drill.finish(["Invalid User ID or Password to Vududizir server."])


def drill_store_refused(drill):
    site = drill.site
    drill.set_up(trans_rows=300, log_rows=40)
    drill.start()
    site.server.set_permissions(READ_ONLY)
    drill.say("the site's account may only read: stores are refused")
    site.add_rows("tblTrans", 25)
    drill.record(4, 1183457004, motion=True)
    drill.wait_failure("Error in FTP PutFile statement of SendData.", site.work_cycle_ms / 1000 + SLACK_S)
    site.server.set_permissions(READ_WRITE)
    drill.say("stores are allowed again")
    drill.finish(["Error in FTP PutFile statement of SendData."])


class SmallDisk:
    """A filesystem of its own for the report directory, to be filled up:
    tmpfs, or a loop-mounted ext2 image where tmpfs is not allowed."""

    def __init__(self, mount_point, size_kb=512):
        self.mount_point = mount_point
        self.image = None
        refusals = []
        if self._mount(["mount", "-t", "tmpfs", "-o", "size=%dk" % size_kb, "tmpfs", mount_point], refusals):
            self.kind = "tmpfs"
            return
        image = mount_point.rstrip("/") + ".img"
        with open(image, "wb") as f:
            f.truncate(size_kb * 1024)
        made = subprocess.run(["mkfs.ext2", "-q", "-F", image], capture_output=True, text=True)
        if made.returncode == 0 and self._mount(["mount", "-o", "loop", image, mount_point], refusals):
            self.image = image
            self.kind = "loop-mounted ext2 image"
            return
        os.remove(image)
        raise Skip("this machine refuses to mount a small filesystem (%s); the disk-full drill needs one"
                   % "; ".join(refusals or [made.stderr.strip()]))

    @staticmethod
    def _mount(command, refusals):
        try:
            result = subprocess.run(command, capture_output=True, text=True)
        except OSError as error:
            refusals.append(str(error))
            return False
        if result.returncode != 0:
            refusals.append(result.stderr.strip())
        return result.returncode == 0

    def fill(self, leave_kb):
        """Fills the disk, then leaves leave_kb free; returns the filler."""
        filler = os.path.join(self.mount_point, "filler")
        fd = os.open(filler, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
        try:
            while os.write(fd, b"\0" * 65536) > 0:
                pass
        except OSError:
            pass
        finally:
            os.close(fd)
        os.truncate(filler, max(0, os.path.getsize(filler) - leave_kb * 1024))
        return filler

    def free_kb(self):
        stat = os.statvfs(self.mount_point)
        return stat.f_bavail * stat.f_frsize // 1024

    def close(self):
        if subprocess.run(["umount", self.mount_point], capture_output=True).returncode != 0:
            subprocess.run(["umount", "-l", self.mount_point], capture_output=True)
        if self.image:
            os.remove(self.image)


def drill_disk_full(drill):
    site = drill.site
    drill.set_up(trans_rows=300, log_rows=40)
    disk = SmallDisk(site.work_dir)
    try:
        drill.say("the report directory is a %s of its own" % disk.kind)
        drill.start()
        filler = disk.fill(leave_kb=4)
        drill.say("its disk is full: %d KB free" % disk.free_kb())
        site.add_rows("tblTrans", 600)  # a report of some 60 KB
        drill.record(5, 1183457005)
        eventually(lambda: any(site.log_count(t) > 0 for t in DISK_FULL_LOG), site.work_cycle_ms / 1000 + SLACK_S,
                   "the cycle to fail on the full disk")
        said = [t for t in DISK_FULL_LOG if site.log_count(t) > 0]
        drill.say("the log says %s" % " / ".join('"%s"' % t for t in said))
        drill.check_positions()
        os.remove(filler)
        drill.say("room on the disk again")
        drill.finish(said)
    finally:
        site.stop_agent()
        disk.close()


DISK_FULL_LOG = ["XMLStart() Error: There is not enough space on the disk.", "EncryptXML() Error: ",
                 "CVantor::UploadData() Error: Could not encrypt XML file. Not sending."]


def drill_db_locked(drill):
    site = drill.site
    drill.set_up(trans_rows=300, log_rows=40)
    drill.start()
    holder = subprocess.Popen(["sqlite3", site.db_path], stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                              stderr=subprocess.PIPE, text=True)
    try:
        # The lock holder adds rows inside its exclusive transaction; they
        # become visible only when it commits.
        statements = site.new_rows("tblTrans", 50) + site.new_rows("tblLog", 5)
        holder.stdin.write("BEGIN EXCLUSIVE;\n" + "\n".join(statements) + "\nSELECT 'locked';\n")
        holder.stdin.flush()
        eventually(lambda: is_locked(site.db_path), 10, "the exclusive lock")
        drill.say("another process holds the database file under an exclusive lock")
        drill.set_status([0, 1, 2], [0])
        for _ in range(2):
            drill.wait_report(site.work_cycle_ms / 1000 + 3 * 2 + SLACK_S)
        said = [line for line in site.log().splitlines() if LOCKED_LOG in line and "locked" in line]
        if not said:
            raise CheckFailure("the log does not say the tables could not be read:\n" + site.log()[-3000:])
        drill.say("two cycles reported without rows; the log says %s" % said[-1].split("] ", 1)[1])
        holder.stdin.write("COMMIT;\n.quit\n")
        holder.stdin.close()
        holder.wait(30)
        drill.say("the lock is released")
    finally:
        if holder.poll() is None:
            holder.kill()
            holder.wait()
    drill.finish([LOCKED_LOG])


LOCKED_LOG = "QMXQueryTransactions(): query: SELECT Top 1 * FROM tblTrans"


def is_locked(path):
    db = sqlite3.connect(path, timeout=0)
    try:
        db.execute("SELECT COUNT(*) FROM tblTables").fetchone()
        return False
    except sqlite3.OperationalError as error:
        return "locked" in str(error)
    finally:
        db.close()


def drill_hive_damaged(drill):
    site = drill.site
    drill.set_up(trans_rows=300, log_rows=40)
    drill.start()
    hive = site.path("registry/HKEY_LOCAL_MACHINE.reg")
    with open(hive, "rb") as f:
        intact = f.read()
    # A slip in an editor: the closing bracket of a key line is gone.
    damaged = intact.replace(b"\\Tessiva]", b"\\Tessiva", 1)
    if damaged == intact:
        raise HarnessError("the positions key is not in %s" % hive)
    site.server.marks.add(MARK_POSITIONS_UNSTORABLE)
    with open(hive, "wb") as f:
        f.write(damaged)
    drill.say("the HKEY_LOCAL_MACHINE hive is damaged by hand")
    if site.positions() is not None:
        raise HarnessError("trellane-reg still reads the damaged hive")
    drill.rename(6, "Stock room")
    # While the positions can be neither read nor stored, each report
    # carries what is new since the one before, no more and no less.
    for rows in (20, 30):
        site.add_rows("tblTrans", rows)
        drill.wait_report(site.work_cycle_ms / 1000 + SLACK_S)
        latest = drill.ledger.reports()[-1]
        keys = sorted(key for table, key, _ in latest.rows if table == "tblTrans")
        if keys != list(range(site.next_key["tblTrans"] - rows, site.next_key["tblTrans"])):
            raise CheckFailure("with the hive damaged, report %s carries tblTrans keys %s..%s (%d rows), "
                               "not the %d new ones" % (latest.name, keys[:1], keys[-1:], len(keys), rows))
    if site.log_count("SaveTblRecCountToReg() Error ") == 0:
        raise CheckFailure("the log does not say the positions could not be stored:\n" + site.log()[-3000:])
    drill.say('two reports carried just the new rows; after each the log says '
              '"SaveTblRecCountToReg() Error %s"' % error_code(site))
    with open(hive, "wb") as f:
        f.write(intact)
    site.server.marks.discard(MARK_POSITIONS_UNSTORABLE)
    drill.say("the hive is mended by hand")
    drill.finish(["SaveTblRecCountToReg() Error "])


def error_code(site):
    line = next(l for l in site.log().splitlines() if "] SaveTblRecCountToReg() Error " in l)
    return line.split("] SaveTblRecCountToReg() Error ", 1)[1]


def drill_agent_killed(drill):
    site = drill.site
    drill.set_up(trans_rows=300, log_rows=40)
    drill.start()
    # Killed when the report is built and its upload begins.
    site.add_rows("tblTrans", 20)
    site.server.kill_on_next_store(site.agent.pid)
    eventually(lambda: site.agent.poll() is not None, site.work_cycle_ms / 1000 + SLACK_S, "the agent to be killed")
    drill.say("SIGKILL as the report's upload began; started again")
    drill.start()
    # Killed when the server holds the whole report, before it answers:
    # the agent cannot know the report arrived and must send its rows again.
    site.add_rows("tblTrans", 20)
    count = drill.received()
    site.server.kill_before_next_reply(site.agent.pid)
    site.wait_reports(count + 1, site.work_cycle_ms / 1000 + SLACK_S)
    eventually(lambda: site.agent.poll() is not None, 10, "the agent to be killed")
    drill.say("SIGKILL once the server held the report, before its reply; started again")
    drill.start()
    again = drill.finish(["Trellane started."])
    started = site.log_count("Trellane started.")
    if started != 3:
        raise CheckFailure("the log shows %d starts, not 3" % started)
    drill.say('the log says "Trellane started." 3 times and "Trellane exited." once; uploads cut short by '
              'the first kill, which no server can read: %d' % site.server.cut_short)
    if not again:
        raise CheckFailure("the report whose reply the agent never heard should have been sent again")


def drill_restart_burst(drill):
    """Work Cycle 0: reports follow one another without a pause, so their
    names run ahead of the clock. The agent is restarted at once, several
    times; no report may come under the name of one the server holds."""
    site = drill.site
    site.work_cycle_ms = 0
    drill.say("work cycle 0 ms")
    drill.set_up(trans_rows=300, log_rows=40)
    for run in range(1, RESTART_RUNS + 1):
        drill.start()
        site.add_rows("tblTrans", 10)
        time.sleep(RESTART_RUN_S)
        code = site.stop_agent()
        if code != 0:
            raise CheckFailure("run %d ended with %s after Ctrl-C:\n%s" % (run, code, site.agent_errors()))
        drill.say("run %d: %d reports so far; stopped and started again at once" % (run, drill.received()))
    drill.start()
    drill.finish([])
    stored = len(site.server.received())
    files = len(os.listdir(site.path("server")))
    if stored != files:
        raise CheckFailure("the server stored %d uploads but holds %d files: %d reports were overwritten"
                           % (stored, files, stored - files))
    drill.say("the server stored %d uploads and holds %d files: none overwritten" % (stored, files))


RESTART_RUNS = 4
RESTART_RUN_S = 3


SCENARIOS = {
    "site": run_site,
    "ftp-down": drill_ftp_down,
    "login-refused": drill_login_refused,
    "store-refused": drill_store_refused,
    "disk-full": drill_disk_full,
    "db-locked": drill_db_locked,
    "hive-damaged": drill_hive_damaged,
    "agent-killed": drill_agent_killed,
    "restart-burst": drill_restart_burst,
}
