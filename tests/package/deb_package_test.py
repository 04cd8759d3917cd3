#!/usr/bin/python3
"""The Debian package as a site gets it: built by scripts/package-deb from the
finished build, its contents and control data read by dpkg-deb, its unit
checked by systemd-analyze, and its files run from an unpacked tree against a
real FTP server until a report arrives.

Usage: deb_package_test.py SOURCE_DIR BUILD_DIR VERSION
"""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

SOURCE, BUILD, VERSION = sys.argv[1:4]
sys.path.insert(0, os.path.join(SOURCE, "tests", "e2e"))
from report_server import ReportServer  # noqa: E402

SETTINGS_KEY = r"HKEY_LOCAL_MACHINE\SOFTWARE\Quintrel Technologies, Inc.\TessivaREG"
UNIT = "lib/systemd/system/trellane.service"

# Path in the package -> what it must be: "x" an executable file, "f" a
# plain file, "d" a directory, or the target of a symbolic link.
EXPECTED = {
    "usr/lib/trellane/station": "x",
    "usr/lib/trellane/station.so": "f",
    "usr/lib/trellane/Logs": "../../../var/log/trellane",
    "usr/bin/trellane-reg": "x",
    "usr/bin/trellane-report": "x",
    "usr/bin/trellane-mail": "x",
    UNIT: "f",
    "usr/share/doc/trellane/README.md": "f",
    "var/lib/trellane/registry": "d",
    "var/log/trellane": "d",
}


def run(*args, **kwargs):
    return subprocess.run(list(args), capture_output=True, text=True, timeout=300, **kwargs)


def eventually(condition, timeout, what):
    deadline = time.monotonic() + timeout
    while not condition():
        if time.monotonic() > deadline:
            raise AssertionError("timed out after %d s waiting for %s" % (timeout, what))
        time.sleep(0.1)


class DebianPackage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.temp = tempfile.mkdtemp(prefix="trellane-deb-")
        env = dict(os.environ, BUILD_DIR=BUILD, TRELLANE_PACKAGE_NO_BUILD="1")
        made = run(os.path.join(SOURCE, "scripts", "package-deb"), os.path.join(cls.temp, "out"), env=env)
        if made.returncode != 0:
            raise AssertionError("package-deb failed:\n" + made.stdout + made.stderr)
        print(made.stdout.strip())
        cls.deb = os.path.join(cls.temp, "out", "trellane_%s_%s.deb" % (VERSION, run("dpkg", "--print-architecture").stdout.strip()))
        cls.root = os.path.join(cls.temp, "root")
        extracted = run("dpkg-deb", "-x", cls.deb, cls.root)
        if extracted.returncode != 0:
            raise AssertionError("dpkg-deb -x failed: " + extracted.stderr)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.temp, ignore_errors=True)

    def test_contents(self):
        listing = run("dpkg-deb", "-c", self.deb)
        self.assertEqual(listing.returncode, 0, listing.stderr)
        entries = {}
        for line in listing.stdout.splitlines():
            mode, owner, _size, _date, _time, rest = line.split(None, 5)
            path, _, target = rest.partition(" -> ")
            entries[path.lstrip("./").rstrip("/")] = (mode, owner, target)
        for path, kind in EXPECTED.items():
            with self.subTest(path=path):
                self.assertIn(path, entries)
                mode, owner, target = entries[path]
                self.assertEqual(owner, "root/root")
                if kind == "x":
                    self.assertEqual(mode, "-rwxr-xr-x")
                elif kind == "f":
                    self.assertEqual(mode[0], "-")
                elif kind == "d":
                    self.assertEqual(mode, "drwxr-xr-x")
                else:
                    self.assertEqual((mode[0], target), ("l", kind))
        # No build or test leftovers beside the programs.
        programs = {p for p in entries if p.startswith(("usr/lib/trellane/", "usr/bin/"))}
        self.assertEqual(programs, {p for p in EXPECTED if p.startswith(("usr/lib/trellane/", "usr/bin/"))})

    def test_control(self):
        fields = {}
        for name in ("Package", "Version", "Depends", "Architecture"):
            fields[name] = run("dpkg-deb", "-f", self.deb, name).stdout.strip()
        self.assertEqual(fields["Package"], "trellane")
        self.assertEqual(fields["Version"], VERSION)
        # The shared libraries the programs link, found by dpkg-shlibdeps.
        for library in ("libssl3", "libcurl4", "libodbc"):
            self.assertIn(library, fields["Depends"])
        control = os.path.join(self.temp, "control")
        self.assertEqual(run("dpkg-deb", "-e", self.deb, control).returncode, 0)
        for script in ("postinst", "prerm", "postrm"):
            self.assertTrue(os.access(os.path.join(control, script), os.X_OK), script)
        with open(os.path.join(control, "postinst")) as f:
            self.assertIn("SelfUpdate /t REG_DWORD /d 0", f.read())

    def test_postinst_turns_self_update_off_unless_the_site_chose(self):
        control = os.path.join(self.temp, "control-postinst")
        self.assertEqual(run("dpkg-deb", "-e", self.deb, control).returncode, 0)
        # systemctl stands in at the seam: the test must not enable a unit
        # on this machine.
        shims = os.path.join(self.temp, "shims")
        os.makedirs(shims, exist_ok=True)
        calls = os.path.join(self.temp, "systemctl.calls")
        with open(os.path.join(shims, "systemctl"), "w") as f:
            f.write('#!/bin/sh\necho "$@" >>%s\n' % calls)
        os.chmod(os.path.join(shims, "systemctl"), 0o755)
        env = dict(os.environ, TRELLANE_REGISTRY_DIR=os.path.join(self.temp, "postinst-registry"),
                   PATH=shims + ":" + os.path.join(self.root, "usr/bin") + ":/usr/bin:/bin")
        reg = os.path.join(self.root, "usr/bin/trellane-reg")
        key = SETTINGS_KEY.replace("HKEY_LOCAL_MACHINE", "HKLM")

        def self_update():
            return run(reg, "query", key, "/v", "SelfUpdate", env=env).stdout

        for upgrade_from, site_value, expected in ((None, None, "0x0"), ("1.0.0.0", "1", "0x1")):
            with self.subTest(site_value=site_value):
                if site_value:
                    run(reg, "add", key, "/v", "SelfUpdate", "/t", "REG_DWORD", "/d", site_value, "/f", env=env)
                args = [os.path.join(control, "postinst"), "configure"] + ([upgrade_from] if upgrade_from else [])
                done = run(*args, env=env)
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assertIn("REG_DWORD    " + expected, self_update())
        with open(calls) as f:
            self.assertIn("enable trellane.service", f.read())

    def test_unit(self):
        with open(os.path.join(self.root, UNIT)) as f:
            unit = f.read()
        for line in ("ExecStart=/usr/lib/trellane/station", "Environment=TRELLANE_NO_WINDOWS=1",
                     "Restart=on-failure", "WorkingDirectory=/var/lib/trellane", "WantedBy=multi-user.target"):
            self.assertIn(line + "\n", unit)
        # The unit against the package's own files (ExecStart must exist
        # there) and the system's units it depends on, as on a site.
        root = os.path.join(self.temp, "verify-root")
        shutil.copytree("/usr/lib/systemd/system", os.path.join(root, "usr/lib/systemd/system"), symlinks=True)
        self.assertEqual(run("dpkg-deb", "-x", self.deb, root).returncode, 0)
        verified = run("systemd-analyze", "verify", "--root=" + root, "/" + UNIT)
        self.assertEqual(verified.returncode, 0, verified.stdout + verified.stderr)
        self.assertEqual(verified.stderr.strip(), "")

    def test_unpacked_agent_sends_a_report(self):
        site = os.path.join(self.temp, "site")
        for sub in ("server", "update", "arrived", "work"):
            os.makedirs(os.path.join(site, sub))
        server = ReportServer(os.path.join(site, "server"), "site4711", "deb-s3cret", os.path.join(site, "update"),
                              os.path.join(site, "arrived"), os.path.join(site, "server.log"))
        server.start()
        # A newer version waits on the update server; the package's setting
        # keeps the agent from fetching it.
        with open(os.path.join(site, "update", "station.ver"), "w") as f:
            f.write("99.0.0.0\n")
        with open(os.path.join(site, "update", "station.new"), "wb") as f:
            f.write(b"not a library")
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        env.update(TRELLANE_REGISTRY_DIR=os.path.join(site, "registry"), TRELLANE_NO_WINDOWS="1")
        address = "127.0.0.1:%d" % server.port
        site_reg = os.path.join(site, "site.reg")
        with open(site_reg, "w") as f:
            f.write("REGEDIT4\n\n[%s]\n" % SETTINGS_KEY)
            for name, value in (("NetSiteID", "4711"), ("NetSiteIP", address), ("NetUserID", "site4711"),
                                ("NetPassword", "deb-s3cret"), ("UpdateServer", address)):
                f.write('"%s"="%s"\n' % (name, value))
            f.write('"Work Cycle"=dword:00000bb8\n"SelfUpdate"=dword:00000000\n')
        imported = run(os.path.join(self.root, "usr/bin/trellane-reg"), "import", site_reg, env=env)
        self.assertEqual(imported.returncode, 0, imported.stderr)

        agent = subprocess.Popen([os.path.join(self.root, "usr/lib/trellane/station")], cwd=os.path.join(site, "work"),
                                 env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        log = os.path.join(self.root, "var/log/trellane/Diagnostic.log")
        try:
            eventually(lambda: server.received(), 120, "a report on the FTP server")
        finally:
            agent.send_signal(signal.SIGTERM)
            output = agent.communicate(timeout=120)[0].decode(errors="replace")
            server.shutdown()
        self.assertEqual(agent.returncode, 0, output)
        self.assertFalse(os.path.exists(os.path.join(site, "work", "station.new")))
        # The log went through Logs/ beside the host into the unpacked /var/log.
        with open(log, errors="replace") as f:
            text = f.read()
        self.assertIn("Trellane started.", text)
        self.assertIn("SelfUpdate is 0; no new versions are looked for.", text)
        self.assertNotIn("New version downloaded", text)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
