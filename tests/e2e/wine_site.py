"""The same site with the Windows agent: the console host station.com and
station.dll run under Wine, the registry is Wine's, set with its reg and regedit. The rest
is the Linux site's: the database behind the host's unixODBC (Wine's odbc32
loads it), the report server, and the DVR's files written by the Linux
dvr-sim into directories Wine sees on its Z: drive. Ctrl-C is the Linux
site's SIGINT: Wine hands it to the program as the console's Ctrl-C event.

The site has a Wine prefix of its own, as the Linux site has a registry
root of its own: the run starts from an empty registry and leaves no
settings behind for the next program in a shared prefix.
"""
import os
import shutil
import subprocess
import tempfile

from trellane_site import DATA_SOURCE, PASSWORD, SETTINGS_KEY, SITE_ID, USER, HarnessError, Site

WINE_TIMEOUT_S = 120   # a program start in a busy prefix; a fresh prefix takes longer


def windows_path(path):
    """Where Wine's Z: drive shows a host path."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def reg_string(text):
    return '"%s"' % text.replace("\\", "\\\\").replace('"', '\\"')


class WineSite(Site):
    def __init__(self, linux_bin, windows_bin, work_cycle_ms=3000, keep=False):
        Site.__init__(self, linux_bin, work_cycle_ms=work_cycle_ms, keep=keep)
        self.windows_bin = windows_bin
        self.env.pop("TRELLANE_REGISTRY_DIR", None)
        # Wine's odbc32 hands the data source to the host's unixODBC, which
        # reads ODBCSYSINI from the environment wine was started with.
        self.env.update(WINEPREFIX=self.path("prefix"), WINEDEBUG="-all", WINEARCH="win64",
                        WINEDLLOVERRIDES="mscoree,mshtml=", TRELLANE_NO_WINDOWS="1")

    # --- Wine

    def wine(self, program, *args, check=True, timeout=WINE_TIMEOUT_S):
        # The output goes through files, not pipes: the prefix's own
        # processes (services, explorer) started by a first program inherit
        # its handles and would hold a pipe open for the prefix's lifetime.
        with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
            code = subprocess.run(["wine", program] + list(args), env=self.env, stdin=subprocess.DEVNULL,
                                  stdout=out, stderr=err, timeout=timeout).returncode
            out.seek(0)
            err.seek(0)
            result = subprocess.CompletedProcess(program, code, out.read().decode("latin-1"),
                                                 err.read().decode("latin-1"))
        if check and result.returncode != 0:
            raise HarnessError("wine %s %s failed (%d): %s" % (program, " ".join(args), result.returncode,
                                                               (result.stderr + result.stdout).strip()))
        # reg prints CRLF lines.
        result.stdout = result.stdout.replace("\r\n", "\n")
        return result

    def reg(self, *args, check=True):
        return self.wine("reg", *args, check=check)

    def dvr(self, command, *args):
        """The DVR's registry is Wine's, so dvr-sim.exe sets it; its status
        file and recordings are written by the Linux dvr-sim, into the
        directories the agent watches."""
        if command == "install":
            directory, rest = args[0], args[1:]
            return self.wine(os.path.join(self.windows_bin, "dvr-sim.exe"), command, windows_path(directory), *rest)
        if command == "camera-name":
            return self.wine(os.path.join(self.windows_bin, "dvr-sim.exe"), command, *args)
        place = {"status": "dvr/Status", "record": "dvr/Video0"}[command]
        return self.tool("dvr-sim", command, *args, "--dir", self.path(place))

    # --- setting up

    def set_up(self, **what):
        os.makedirs(self.env["WINEPREFIX"])
        # A persistent server keeps each of the drill's many starts cheap.
        subprocess.run(["wineserver", "-p"], env=self.env, check=True)
        self.wine("wineboot", "--init")
        Site.set_up(self, **what)

    def _set_up_registry(self):
        # The site's settings as a technician imports them: one .reg file.
        strings = (("NetSiteID", SITE_ID), ("NetSiteIP", "127.0.0.1:%d" % self.server.port), ("NetUserID", USER),
                   ("NetPassword", PASSWORD), ("UpdateServer", "127.0.0.1:%d" % self.server.port))
        lines = ["REGEDIT4", "", "[HKEY_LOCAL_MACHINE\\%s]" % SETTINGS_KEY.split("\\", 1)[1]]
        lines += ["%s=%s" % (reg_string(name), reg_string(value)) for name, value in strings]
        lines += ['"Work Cycle"=dword:%08x' % self.work_cycle_ms, "",
                  "[HKEY_LOCAL_MACHINE\\SOFTWARE\\DB4Trellane]", '"POS"=%s' % reg_string(DATA_SOURCE), ""]
        with open(self.path("site.reg"), "w", newline="\r\n") as f:
            f.write("\n".join(lines))
        self.wine("regedit", "/S", windows_path(self.path("site.reg")))
        self.reg("query", SETTINGS_KEY)  # fails when regedit imported nothing

    def copy_agent(self):
        for name in ("station.com", "station.dll"):
            shutil.copy2(os.path.join(self.windows_bin, name), self.agent_dir)

    # --- the agent

    def start_agent(self):
        if self.agent is not None and self.agent.poll() is None:
            raise HarnessError("the agent runs already")
        self.agent_starts += 1
        err = open(self.path("agent/station.err"), "a")
        self.agent = subprocess.Popen(["wine", os.path.join(self.agent_dir, "station.com")], cwd=self.work_dir,
                                      env=self.env, stdin=subprocess.DEVNULL, stdout=err, stderr=err)
        err.close()
        return self.agent.pid

    def close(self, failed):
        subprocess.run(["wineserver", "-k"], env=self.env, capture_output=True)
        Site.close(self, failed)
