"""The report server of an end-to-end run: pyftpdlib on loopback, in a thread
of the harness, so a drill can take it down, refuse logins or stores, and
kill the agent at an exact moment of an upload.

Every upload the server completes is copied aside as it arrives and written
to a journal, with whether the agent could have heard the server's "226" (it
cannot when it was killed first) and the marks the drill had set at that
moment. The copy is what a server that takes each report in on arrival
reads, even when a later upload of the same name replaces the file.
"""
import logging
import os
import shutil
import signal
import threading
import time

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import DTPHandler, FTPHandler
from pyftpdlib.ioloop import IOLoop
from pyftpdlib.servers import FTPServer

READ_WRITE = "elradfmwMT"
READ_ONLY = "elr"
# The version checker's fixed account; an empty directory means no update.
UPDATE_USER = "update"
UPDATE_PASSWORD = "48tavrino3"


class Receipt:
    """One report the server stored."""

    def __init__(self, index, path, copy, acknowledged, marks):
        self.index = index            # 1, 2, ... in order of arrival
        self.path = path              # where the agent put it
        self.copy = copy              # what arrived, kept aside
        self.name = os.path.basename(path)
        self.acknowledged = acknowledged
        self.marks = frozenset(marks)
        self.time = time.monotonic()


def wait_until_dead(pid, timeout=10.0):
    """True once pid has ended (a zombie counts: it runs no more code)."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        try:
            with open("/proc/%d/stat" % pid) as stat:
                state = stat.read().rsplit(")", 1)[1].split()[0]
        except OSError:
            return True
        if state in ("Z", "X"):
            return True
        time.sleep(0.005)
    return False


class ReportServer:
    def __init__(self, directory, user, password, update_dir, arrival_dir, log_path):
        self.directory = directory
        self.arrival_dir = arrival_dir
        self.user = user
        self.port = 0
        self.receipts = []
        self.cut_short = 0      # uploads whose sender was killed as they began
        self.marks = set()
        self._lock = threading.Lock()
        self._kill_on_stor = None
        self._kill_before_reply = None
        self._commands = []
        self._quit = False
        self._server = None
        self._authorizer = DummyAuthorizer()
        self._authorizer.add_user(user, password, directory, perm=READ_WRITE)
        self._authorizer.add_user(UPDATE_USER, UPDATE_PASSWORD, update_dir, perm=READ_ONLY)
        self._handler = self._handler_class()
        # The server's own log goes to a file of the site, not the test's output.
        logger = logging.getLogger("pyftpdlib")
        logger.handlers = [logging.FileHandler(log_path)]
        logger.setLevel(logging.INFO)
        logger.propagate = False
        self._thread = threading.Thread(target=self._run, name="report-server", daemon=True)

    # --- control, from the harness's thread

    def start(self):
        """Listens (again, on the same port) and serves."""
        self._call(self._listen)
        if not self._thread.is_alive():
            self._thread.start()

    def stop(self):
        """Closes the listening socket and every connection: nothing answers."""
        self._call(self._close)

    def shutdown(self):
        self._call(self._close)
        self._quit = True
        if self._thread.is_alive():
            self._thread.join(10)

    def set_password(self, password):
        self._authorizer.user_table[self.user]["pwd"] = password

    def set_permissions(self, permissions):
        self._authorizer.user_table[self.user]["perm"] = permissions

    def kill_on_next_store(self, pid):
        """Kills pid when its next STOR command arrives, before any data."""
        self._kill_on_stor = pid

    def kill_before_next_reply(self, pid):
        """Kills pid once the server holds its next whole report, before it
        answers "226": the agent cannot know the report arrived."""
        self._kill_before_reply = pid

    def received(self):
        """The reports that arrived whole, in order."""
        with self._lock:
            return list(self.receipts)

    # --- the server's thread

    def _call(self, function):
        if not self._thread.is_alive():
            function()
            return
        done = threading.Event()
        self._commands.append((function, done))
        if not done.wait(10):
            raise RuntimeError("the report server did not answer")

    def _run(self):
        while not self._quit:
            while self._commands:
                function, done = self._commands.pop(0)
                function()
                done.set()
            if self._server is not None:
                self._server.ioloop.loop(0.02, blocking=False)
            else:
                time.sleep(0.02)

    def _listen(self):
        if self._server is not None:
            return
        self._server = FTPServer(("127.0.0.1", self.port), self._handler, ioloop=IOLoop())
        self.port = self._server.address[1]

    def _close(self):
        if self._server is None:
            return
        self._server.close_all()
        self._server = None

    def _record(self, path, acknowledged):
        with self._lock:
            index = len(self.receipts) + 1
            copy = os.path.join(self.arrival_dir, "%04d_%s" % (index, os.path.basename(path)))
            shutil.copyfile(path, copy)
            self.receipts.append(Receipt(index, path, copy, acknowledged, self.marks))

    def _take(self, attribute):
        pid = getattr(self, attribute)
        setattr(self, attribute, None)
        return pid

    def _handler_class(self):
        server = self

        class ReportDTPHandler(DTPHandler):
            def handle_close(self):
                if not self.receive or self.file_obj is None or self._closed:
                    return DTPHandler.handle_close(self)
                path = self.file_obj.name
                if getattr(self.cmd_channel, "sender_killed", False):
                    # The data connection closed because its sender died;
                    # FTP cannot tell that from the end of a whole file.
                    DTPHandler.handle_close(self)
                    server.cut_short += 1
                    return None
                acknowledged = True
                pid = server._take("_kill_before_reply")
                if pid is not None:
                    self.file_obj.flush()
                    os.kill(pid, signal.SIGKILL)
                    wait_until_dead(pid)
                    acknowledged = False
                try:
                    DTPHandler.handle_close(self)
                finally:
                    server._record(path, acknowledged)

        class ReportFTPHandler(FTPHandler):
            authorizer = server._authorizer
            dtp_handler = ReportDTPHandler
            banner = "Trellane end-to-end report server ready."
            auth_failed_timeout = 0

            def ftp_STOR(self, file, mode="w"):
                pid = server._take("_kill_on_stor")
                if pid is not None:
                    os.kill(pid, signal.SIGKILL)
                    wait_until_dead(pid)
                    self.sender_killed = True
                return FTPHandler.ftp_STOR(self, file, mode)

        return ReportFTPHandler
