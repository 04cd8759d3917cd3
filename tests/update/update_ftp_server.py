#!/usr/bin/python3
"""An update server for the version checker's tests (pyftpdlib).

Usage: update_ftp_server.py PORT USER PASSWORD DIRECTORY
                            [--rate BYTES_PER_SECOND] [--vanish-after BYTES]
                            [--events FILE]

One read-only account that logs in to DIRECTORY. --rate slows every download
to about that many bytes a second. --vanish-after makes the server disappear
in the middle of a download, once it has sent that many bytes of it: both
connections are reset and the process ends, as if the machine had dropped
off the network. --events appends a line to FILE for every download that
ended ("sent NAME" or "incomplete NAME") and every logged-in session that
closed ("closed"), so a test can tell when a client is done. The server runs until
it is sent SIGTERM.
"""
import argparse
import logging
import os
import signal
import socket
import struct
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler
from pyftpdlib.servers import FTPServer


def reset_connection(channel):
    try:
        channel.socket.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
    except (OSError, AttributeError):
        pass


class UpdateDTPHandler(ThrottledDTPHandler):
    vanish_after = None

    def send(self, data):
        sent = super().send(data)
        if self.vanish_after is not None and self.tot_bytes_sent >= self.vanish_after:
            reset_connection(self)
            reset_connection(self.cmd_channel)
            os._exit(0)
        return sent


class UpdateFTPHandler(FTPHandler):
    events = None

    def record(self, line):
        if self.events:
            with open(self.events, "a") as out:
                out.write(line + "\n")

    def on_file_sent(self, file):
        self.record("sent " + os.path.basename(file))

    def on_incomplete_file_sent(self, file):
        self.record("incomplete " + os.path.basename(file))

    def on_disconnect(self):
        # Only sessions that logged in: a bare connect is the fixture
        # checking that the port is up.
        if self.authenticated:
            self.record("closed")


def main(argv):
    parser = argparse.ArgumentParser()
    parser.add_argument("port", type=int)
    parser.add_argument("user")
    parser.add_argument("password")
    parser.add_argument("directory")
    parser.add_argument("--rate", type=int, default=0)
    parser.add_argument("--vanish-after", type=int, default=None)
    parser.add_argument("--events", default=None)
    args = parser.parse_args(argv[1:])

    authorizer = DummyAuthorizer()
    authorizer.add_user(args.user, args.password, args.directory, perm="elr")

    UpdateDTPHandler.write_limit = args.rate
    UpdateDTPHandler.vanish_after = args.vanish_after
    handler = UpdateFTPHandler
    handler.events = args.events
    handler.authorizer = authorizer
    handler.dtp_handler = UpdateDTPHandler
    handler.banner = "Trellane test update server ready."
    logging.basicConfig(level=logging.WARNING)

    server = FTPServer(("127.0.0.1", args.port), handler)

    def stop(signum, frame):
        server.close_all()
        sys.exit(0)

    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)
    server.serve_forever(handle_exit=False)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
