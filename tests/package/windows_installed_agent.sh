# Sourced by windows_installer_test.sh once station.dll is in the Windows
# build: the installed copy, started as the Run key starts it, sends a report
# to pyftpdlib, downloads a newer station.dll from a local update server,
# installs it beside itself and reports the new version in its next run.

free_port() { /usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }

# station.dll with the tweak part of its product and file versions raised by
# one, as the next release would carry; prints the new version.
write_next_version() {
  /usr/bin/python3 - "$1" "$2" <<'PY'
import struct, sys
data = bytearray(open(sys.argv[1], "rb").read())
at = data.find(struct.pack("<I", 0xFEEF04BD))
if at < 0:
    sys.exit("station.dll has no version resource")
fields = list(struct.unpack_from("<6I", data, at))
fields[3] += 1  # file version, least significant part
fields[5] += 1  # product version, least significant part
struct.pack_into("<6I", data, at, *fields)
open(sys.argv[2], "wb").write(data)
ms, ls = fields[4], fields[5]
print("%d.%d.%d.%d" % (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF))
PY
}

# Waits up to $2 seconds for a report in the server's directory whose
# decrypted text holds $1.
wait_for_report_with() {
  local deadline=$((SECONDS + $2)) file
  while [ $SECONDS -lt $deadline ]; do
    for file in "$scratch/server"/*; do
      [ -f "$file" ] || continue
      if "$linux_bin/trellane-report" decrypt "$file" "$scratch/report.txt" >/dev/null 2>&1 &&
        grep -q "$1" "$scratch/report.txt"; then
        return 0
      fi
    done
    sleep 1
  done
  return 1
}

installed_agent_sends_report_and_updates() {
  mkdir -p "$scratch/server" "$scratch/update"
  local port
  port=$(free_port)
  /usr/bin/python3 "$source_dir/tests/fixtures/ftp_server.py" "$port" \
    "site4711:win-s3cret:elradfmwMT:$scratch/server" "update:48tavrino3:elr:$scratch/update" &
  ftp_pid=$!
  local name value
  for name in NetSiteIP UpdateServer; do
    wine reg add "$settings_key" /v $name /d "127.0.0.1:$port" /f >/dev/null 2>&1
  done
  for value in "NetUserID site4711" "NetPassword win-s3cret"; do
    wine reg add "$settings_key" /v ${value% *} /d "${value#* }" /f >/dev/null 2>&1
  done

  local version
  version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$windows_bin/../CMakeCache.txt")
  (cd "$scratch" && TRELLANE_NO_WINDOWS=1 wine "C:\\Program Files\\Trellane\\station.exe" --in-own-directory \
    >"$scratch/station.out" 2>&1 &)
  wait_for_report_with "<Version>$version</Version>" 120 || fail "no report from the installed station.exe"
  pass "the installed station.exe sends a report"

  local next
  next=$(write_next_version "$windows_bin/station.dll" "$scratch/update/station.new")
  echo "$next" >"$scratch/update/station.ver"
  # The next check is ten minutes away: start the agent again.
  wineserver -k || true
  wineserver -w
  (cd "$scratch" && TRELLANE_NO_WINDOWS=1 wine "C:\\Program Files\\Trellane\\station.exe" --in-own-directory \
    >>"$scratch/station.out" 2>&1 &)
  wait_for_report_with "<Version>$next</Version>" 180 ||
    fail "no report with version $next after the update; station said: $(cat "$scratch/station.out")"
  cmp -s "$install_dir/station.dll" "$scratch/update/station.new" || fail "the installed station.dll is not the update"
  grep -q "$next -- New version downloaded." "$install_dir/Logs/Diagnostic.log" || fail "the log does not show the download"
  wineserver -k || true
  wineserver -w
  kill "$ftp_pid" 2>/dev/null
  ftp_pid=
  pass "an update from the local update server is installed beside the installed host and reported"
}
