#!/usr/bin/env bash
# The Windows installer under Wine, in a fresh prefix: a silent install puts
# the files, the Run key and the uninstall entry in place; an upgrade keeps
# the site's settings; a silent uninstall removes the files and keeps them.
# With station.dll in the build, the installed station.exe also sends a
# report to a real FTP server and installs a newer version from a local
# update server, and the next run reports that version.
#   windows_installer_test.sh INSTALLER WINDOWS_BIN_DIR LINUX_BIN_DIR
set -euo pipefail
installer=$(realpath "$1")
windows_bin=$(realpath "$2")
linux_bin=$(realpath "$3")
source_dir=$(cd "$(dirname "$0")/../.." && pwd)

scratch=$(mktemp -d "${TMPDIR:-/tmp}/trellane-installer-XXXXXX")
export WINEPREFIX=$scratch/prefix WINEDEBUG=-all WINEARCH=win64 WINEDLLOVERRIDES="mscoree,mshtml="
ftp_pid=
cleanup() {
  [ -n "$ftp_pid" ] && kill "$ftp_pid" 2>/dev/null
  wineserver -k 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

install_dir="$WINEPREFIX/drive_c/Program Files/Trellane"
settings_key='HKLM\SOFTWARE\Quintrel Technologies, Inc.\TessivaREG'
run_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Run'
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Trellane'

fail() { echo "windows_installer_test: FAIL: $*" >&2; exit 1; }
pass() { echo "windows_installer_test: ok: $*"; }

# Runs a Windows program and waits until every process of the prefix ended
# (the uninstaller runs on as a copy of itself).
run_windows() {
  local status=0
  wine "$@" || status=$?
  wineserver -w
  return $status
}

# The data of one registry value, or nothing (status 1) when it is absent.
reg_data() {
  local output
  output=$(wine reg query "$1" /v "$2" 2>/dev/null | tr -d '\r') || return 1
  sed -n "s/^ *$2 *REG_[A-Z_]* *//p" <<<"$output"
}

expect_installed_files() {
  local file
  for file in station.exe station.com uninstall.exe README.md ${with_dll:+station.dll}; do
    [ -f "$install_dir/$file" ] || fail "$1: $file is not in Program Files\\Trellane"
  done
}

with_dll=
[ -f "$windows_bin/station.dll" ] && with_dll=1

run_windows wineboot --init >/dev/null 2>&1

run_windows "$installer" /S || fail "the silent install ended with $?"
expect_installed_files "install"
run=$(reg_data "$run_key" Trellane) || fail "no Run key value Trellane"
[ "$run" = '"C:\Program Files\Trellane\station.exe" --in-own-directory' ] || fail "Run key value is $run"
[ "$(reg_data "$uninstall_key" DisplayName)" = "Vududizir Trellane" ] || fail "no uninstall entry"
[ "$(reg_data "$uninstall_key" QuietUninstallString)" = '"C:\Program Files\Trellane\uninstall.exe" /S' ] ||
  fail "the uninstall entry has no quiet uninstall"
pass "silent install: files, Run key and uninstall entry"

# The site's settings, as a technician imports them.
cat >"$scratch/site.reg" <<'REG'
REGEDIT4

[HKEY_LOCAL_MACHINE\SOFTWARE\Quintrel Technologies, Inc.\TessivaREG]
"NetSiteID"="4711"
"Work Cycle"=dword:00000bb8
REG
run_windows reg import "$(winepath -w "$scratch/site.reg")" >/dev/null 2>&1 || fail "reg import of the site failed"

run_windows "$installer" /S || fail "the upgrade ended with $?"
expect_installed_files "upgrade"
[ "$(reg_data "$settings_key" NetSiteID)" = 4711 ] || fail "the upgrade lost the site's NetSiteID"
pass "upgrade over the installed copy keeps the site's settings"

if [ -n "$with_dll" ]; then
  # shellcheck source=tests/package/windows_installed_agent.sh
  source "$(dirname "$0")/windows_installed_agent.sh"
  installed_agent_sends_report_and_updates
else
  echo "windows_installer_test: SKIPPED the report and update from the installed copy:" \
    "$windows_bin/station.dll is not built (the Windows build has no station.dll yet)"
fi

run_windows "$install_dir/uninstall.exe" /S || fail "the silent uninstall ended with $?"
for file in station.exe station.com station.dll uninstall.exe README.md Logs; do
  [ ! -e "$install_dir/$file" ] || fail "the uninstall left $file in Program Files\\Trellane"
done
# Only the reports a run left in its folder may keep the folder.
[ -n "$with_dll" ] || [ ! -e "$install_dir" ] || fail "the uninstall left Program Files\\Trellane"
! reg_data "$run_key" Trellane >/dev/null || fail "the uninstall left the Run key value"
! wine reg query "$uninstall_key" >/dev/null 2>&1 || fail "the uninstall left its entry"
[ "$(reg_data "$settings_key" NetSiteID)" = 4711 ] || fail "the uninstall removed the site's settings"
pass "silent uninstall removes the files, the Run key and the entry, and keeps the settings"
