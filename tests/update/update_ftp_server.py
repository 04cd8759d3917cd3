#!/usr/bin/python3
"""An update server for the version checker's tests (pyftpdlib).

Usage: update_ftp_server.py PORT USER PASSWORD DIRECTORY
                            [--rate BYTES_PER_SECOND] [--vanish-after BYTES]

One read-only account that logs in to DIRECTORY. --rate slows every download
to about that many bytes a second. --vanish-after makes the server disappear
in the middle of a download, once it has sent that many bytes of it: both
connections are reset and the process ends, as if the machine had dropped
off the network. The server runs until it is sent SIGTERM.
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


def main(argv):
    parser = argparse.ArgumentParser()
    parser.add_argument("port", type=int)
    parser.add_argument("user")
    parser.add_argument("password")
    parser.add_argument("directory")
    parser.add_argument("--rate", type=int, default=0)
    parser.add_argument("--vanish-after", type=int, default=None)
    args = parser.parse_args(argv[1:])

    authorizer = DummyAuthorizer()
    authorizer.add_user(args.user, args.password, args.directory, perm="elr")

    UpdateDTPHandler.write_limit = args.rate
    UpdateDTPHandler.vanish_after = args.vanish_after
    handler = FTPHandler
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
