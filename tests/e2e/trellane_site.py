"""A whole site for an end-to-end run: a registry root, the point-of-sale
database behind the system data source "KXD", the DVR played by dvr-sim, the
report server, and the agent (station) started from a copy of its own.

Layout under the site's directory:
  registry/   the registry root (TRELLANE_REGISTRY_DIR)
  odbc/       odbcinst.ini and odbc.ini (ODBCSYSINI)
  site.db     the database
  dvr/        the DVR: Server, Status/SysStatus.txt, Video0/
  server/     what the report server stores; update/ is the empty update area
  arrived/    each report as it arrived, numbered in order of arrival
  agent/      station, station.so and Logs/ beside them
  work/       the agent's current directory, where the report is written
"""
import os
import re
import shutil
import signal
import sqlite3
import subprocess
import tempfile
import time

from report_server import ReportServer

SETTINGS_KEY = r"HKLM\SOFTWARE\Quintrel Technologies, Inc.\TessivaREG"
POSITIONS_KEY = r"HKLM\SOFTWARE\Quintrel Technologies, Inc.\Tessiva"
SITE_ID = "4711"
USER = "site4711"
PASSWORD = "e2e-s3cret"
DATA_SOURCE = "KXD"

# (table, key column, other columns, SendLimit). tblTrans always reads a
# window of 2000 keys; tblLog a window of 25; tblShifts is sent whole, once.
TABLES = [
    ("tblTrans", "ID", ["Register", "Amount", "Stamp"], "2000"),
    ("tblLog", "LogID", ["Message"], "25"),
    ("tblShifts", "ShiftID", ["Name"], None),
]
INCREMENTAL = [name for name, _, _, limit in TABLES if limit]


class HarnessError(Exception):
    pass


def sqlite_odbc_driver():
    for directory in ("/usr/lib/x86_64-linux-gnu/odbc", "/usr/lib/aarch64-linux-gnu/odbc", "/usr/lib/odbc"):
        path = os.path.join(directory, "libsqlite3odbc.so")
        if os.path.exists(path):
            return path
    listed = subprocess.run(["dpkg", "-L", "libsqliteodbc"], capture_output=True, text=True).stdout
    for line in listed.splitlines():
        if line.endswith("libsqlite3odbc.so"):
            return line
    raise HarnessError("the SQLite ODBC driver (libsqliteodbc) is not installed")


def eventually(condition, timeout, what, step=0.05):
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise HarnessError("timed out after %.0f s waiting for %s" % (timeout, what))
        time.sleep(step)


class Site:
    def __init__(self, bin_dir, work_cycle_ms=3000, cameras=8, keep=False):
        self.bin = bin_dir
        self.work_cycle_ms = work_cycle_ms
        self.cameras = cameras
        self.keep = keep
        self.root = tempfile.mkdtemp(prefix="trellane-e2e-")
        for sub in ("registry", "odbc", "server", "arrived", "update", "agent", "work", "dvr"):
            os.makedirs(os.path.join(self.root, sub))
        self.db_path = os.path.join(self.root, "site.db")
        self.work_dir = os.path.join(self.root, "work")
        self.agent_dir = os.path.join(self.root, "agent")
        self.env = dict(os.environ)
        self.env.update(TRELLANE_REGISTRY_DIR=self.path("registry"), ODBCSYSINI=self.path("odbc"),
                        ODBCINI=self.path("odbc/user-odbc.ini"))
        # No desktop: the run goes on hidden, as on a server without a screen.
        for name in ("DISPLAY", "WAYLAND_DISPLAY"):
            self.env.pop(name, None)
        self.server = ReportServer(self.path("server"), USER, PASSWORD, self.path("update"), self.path("arrived"),
                                   self.path("server.log"))
        self.agent = None
        self.agent_starts = 0
        self.next_key = {name: 1 for name, _, _, _ in TABLES}
        self.rows = {name: {} for name, _, _, _ in TABLES}  # key -> the row's report line

    def path(self, relative):
        return os.path.join(self.root, relative)

    # --- setting up

    def set_up(self, trans_rows=0, log_rows=0, shifts=3, names=None):
        self._set_up_database()
        self.add_rows("tblTrans", trans_rows)
        self.add_rows("tblLog", log_rows)
        self.add_rows("tblShifts", shifts)
        self.server.start()
        self._set_up_registry()
        names = names or {camera: "Camera %d" % camera for camera in range(self.cameras)}
        self.dvr("install", self.path("dvr"), "--cameras", str(self.cameras),
                 *["--name=%d=%s" % (camera, name) for camera, name in names.items()])
        self.copy_agent()

    def copy_agent(self):
        for name in ("station", "station.so"):
            shutil.copy2(os.path.join(self.bin, name), self.agent_dir)

    def _set_up_database(self):
        with open(self.path("odbc/odbcinst.ini"), "w") as f:
            f.write("[SQLite3]\nDescription=SQLite3 ODBC Driver\nDriver=%s\n" % sqlite_odbc_driver())
        with open(self.path("odbc/odbc.ini"), "w") as f:
            f.write("[%s]\nDriver=SQLite3\nDatabase=%s\nNoCreat=1\nTimeout=2000\n" % (DATA_SOURCE, self.db_path))
        open(self.path("odbc/user-odbc.ini"), "w").close()
        db = self.database()
        db.execute("CREATE TABLE tblTables (TableName TEXT, SendLimit TEXT)")
        for name, key, columns, limit in TABLES:
            db.execute("INSERT INTO tblTables VALUES (?, ?)", (name, limit))
            db.execute("CREATE TABLE %s (%s INTEGER PRIMARY KEY, %s)"
                       % (name, key, ", ".join(c + " TEXT" for c in columns)))
        db.close()

    def _set_up_registry(self):
        for name, value in (("NetSiteID", SITE_ID), ("NetSiteIP", "127.0.0.1:%d" % self.server.port),
                            ("NetUserID", USER), ("NetPassword", PASSWORD),
                            ("UpdateServer", "127.0.0.1:%d" % self.server.port)):
            self.reg("add", SETTINGS_KEY, "/v", name, "/d", value, "/f")
        self.reg("add", SETTINGS_KEY, "/v", "Work Cycle", "/t", "REG_DWORD", "/d", str(self.work_cycle_ms), "/f")
        self.reg("add", r"HKLM\SOFTWARE\DB4Trellane", "/v", "POS", "/d", DATA_SOURCE, "/f")

    def database(self):
        return sqlite3.connect(self.db_path, timeout=30, isolation_level=None)

    def row_values(self, table, key):
        # Values the database hands over as text, with nothing the report
        # would have to escape, so the expected line is plain.
        if table == "tblTrans":
            return ["R%d" % (key % 3 + 1), "%d.%02d" % (key % 97, key % 100),
                    "2026-01-%02d 10:%02d" % (key % 28 + 1, key % 60)]
        if table == "tblLog":
            return ["event %d at the till" % key]
        return ["Shift %d" % key]

    def new_rows(self, table, count):
        """Takes the next count keys of table and returns the SQL that adds
        their rows; the rows are expected on the server from then on."""
        _, key_column, columns, _ = next(t for t in TABLES if t[0] == table)
        names = [key_column] + columns
        statements = []
        for key in range(self.next_key[table], self.next_key[table] + count):
            values = [str(key)] + self.row_values(table, key)
            statements.append("INSERT INTO %s (%s) VALUES (%s);" % (
                table, ", ".join(names), ", ".join("'%s'" % v for v in values)))
            line = "".join("<%s>%s</%s>" % (n, v, n) for n, v in zip(names, values))
            self.rows[table][key] = "<%s>%s</%s>" % (table, line, table)
        self.next_key[table] += count
        return statements

    def add_rows(self, table, count):
        statements = self.new_rows(table, count)
        if not statements:
            return
        db = self.database()
        try:
            db.execute("BEGIN IMMEDIATE")
            for statement in statements:
                db.execute(statement)
            db.execute("COMMIT")
        finally:
            db.close()

    # --- tools

    def tool(self, name, *args, check=True):
        result = subprocess.run([os.path.join(self.bin, name)] + list(args), env=self.env,
                                capture_output=True, text=True, timeout=60)
        if check and result.returncode != 0:
            raise HarnessError("%s %s failed (%d): %s" % (name, " ".join(args), result.returncode,
                                                          result.stderr.strip()))
        return result

    def reg(self, *args, check=True):
        return self.tool("trellane-reg", *args, check=check)

    def dvr(self, *args):
        return self.tool("dvr-sim", *args)

    def positions(self):
        """The stored table positions, or None while the hive cannot be read."""
        result = self.reg("query", POSITIONS_KEY, check=False)
        if result.returncode != 0:
            return None
        found = {}
        for line in result.stdout.splitlines():
            match = re.match(r"\s+(\S+)\s+REG_DWORD\s+0x([0-9a-fA-F]+)$", line)
            if match:
                found[match.group(1)] = int(match.group(2), 16)
        return found

    # --- the agent

    def start_agent(self):
        if self.agent is not None and self.agent.poll() is None:
            raise HarnessError("the agent runs already")
        self.agent_starts += 1
        err = open(self.path("agent/station.err"), "a")
        self.agent = subprocess.Popen([os.path.join(self.agent_dir, "station")], cwd=self.work_dir,
                                      env=self.env, stdin=subprocess.DEVNULL, stdout=err, stderr=err)
        err.close()
        return self.agent.pid

    def stop_agent(self, timeout=60):
        """Ends the run as Ctrl-C does; returns the exit code."""
        if self.agent is None:
            return None
        if self.agent.poll() is None:
            self.agent.send_signal(signal.SIGINT)
            try:
                self.agent.wait(timeout)
            except subprocess.TimeoutExpired:
                self.agent.kill()
                self.agent.wait()
                raise HarnessError("the agent did not end within %d s of Ctrl-C" % timeout)
        return self.agent.returncode

    def agent_errors(self):
        try:
            with open(self.path("agent/station.err"), errors="replace") as f:
                return f.read()
        except OSError:
            return ""

    def log(self):
        """Both diagnostic log buffers, older first as far as it matters."""
        text = ""
        for name in ("Diagnostic0.buf", "Diagnostic1.buf"):
            try:
                with open(os.path.join(self.agent_dir, "Logs", name), "rb") as f:
                    text += f.read().decode("latin-1")
            except OSError:
                pass
        return text

    def log_count(self, text):
        return self.log().count("] " + text)

    def wait_log(self, text, count, timeout):
        eventually(lambda: self.log_count(text) >= count, timeout, 'log entry "%s" #%d' % (text, count))

    # --- the server

    def wait_reports(self, count, timeout):
        eventually(lambda: len(self.server.received()) >= count, timeout, "report #%d" % count)
        return self.server.received()

    def close(self, failed):
        try:
            if self.agent is not None and self.agent.poll() is None:
                self.agent.kill()
                self.agent.wait()
        finally:
            self.server.shutdown()
        if failed or self.keep:
            print("site kept for a look: %s" % self.root)
        else:
            shutil.rmtree(self.root, ignore_errors=True)
