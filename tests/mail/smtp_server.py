#!/usr/bin/python3
"""A loopback SMTP server for the mail tests (aiosmtpd) with AUTH LOGIN.

usage: smtp_server.py PORT MAIL_DIR [--require-auth]
                      [--starttls CERT KEY | --implicit-tls CERT KEY] USER:PASSWORD...

Only the accounts given may log in; with --require-auth, MAIL FROM before a
login is answered with 530. Every message received is saved as
MAIL_DIR/<n>.eml exactly as it arrived (after the DATA transparency is
undone), beside MAIL_DIR/<n>.envelope with "mail_from=", one "rcpt=" per
recipient and "login=" lines. Both are in place before the 250 reply to the
message goes out. With --starttls the server offers STARTTLS with the
certificate chain in CERT and its key in KEY; with --implicit-tls it speaks
TLS from the first byte. Recipients whose address starts with "refused" are
answered with 550. The server runs until it is sent SIGTERM.
"""
import itertools
import logging
import os
import signal
import ssl
import sys
import threading
import warnings

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword


class SaveToDirectory:
    def __init__(self, directory):
        self.directory = directory
        self.numbers = itertools.count(1)

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address.startswith("refused"):
            return "550 5.1.1 No such mailbox here"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        number = next(self.numbers)
        login = session.auth_data.login.decode("latin-1") if session.authenticated else ""
        lines = ["mail_from=%s" % envelope.mail_from]
        lines += ["rcpt=%s" % r for r in envelope.rcpt_tos]
        lines.append("login=%s" % login)
        base = os.path.join(self.directory, "%03d" % number)
        self.write(base + ".envelope", ("\n".join(lines) + "\n").encode("latin-1"))
        self.write(base + ".eml", envelope.original_content)
        return "250 OK message %d saved" % number

    @staticmethod
    def write(path, data):
        with open(path + ".tmp", "wb") as f:
            f.write(data)
        os.replace(path + ".tmp", path)


def main(argv):
    if len(argv) < 3:
        sys.stderr.write(__doc__)
        return 2
    port, directory = int(argv[1]), argv[2]
    require_auth = False
    tls_mode, tls_context = None, None
    accounts = {}
    rest = argv[3:]
    while rest:
        text = rest.pop(0)
        if text == "--require-auth":
            require_auth = True
        elif text in ("--starttls", "--implicit-tls"):
            tls_mode = text
            tls_context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
            tls_context.load_cert_chain(rest.pop(0), rest.pop(0))
        else:
            user, password = text.split(":", 1)
            accounts[user.encode("latin-1")] = password.encode("latin-1")
    tls_arguments = {}
    if tls_mode == "--starttls":
        tls_arguments["tls_context"] = tls_context
    elif tls_mode == "--implicit-tls":
        tls_arguments["ssl_context"] = tls_context
    # Logins without TLS are what the tests want; keep the output quiet.
    warnings.simplefilter("ignore")
    logging.getLogger("mail.log").setLevel(logging.CRITICAL)

    def authenticator(server, session, envelope, mechanism, auth_data):
        ok = (isinstance(auth_data, LoginPassword)
              and accounts.get(auth_data.login) == auth_data.password)
        # Not handled: aiosmtpd then answers a failure with 535 itself.
        return AuthResult(success=ok, handled=False, auth_data=auth_data)

    controller = Controller(
        SaveToDirectory(directory),
        hostname="127.0.0.1",
        port=port,
        authenticator=authenticator,
        auth_require_tls=False,
        auth_required=require_auth,
        decode_data=False,
        **tls_arguments,
    )
    stopped = threading.Event()
    signal.signal(signal.SIGTERM, lambda signum, frame: stopped.set())
    signal.signal(signal.SIGINT, lambda signum, frame: stopped.set())
    controller.start()
    stopped.wait()
    controller.stop()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
