"""The server's side of an end-to-end run: every stored report decrypted with
trellane-report and read, and the checks that nothing the site produced was
lost, changed, or sent twice without a reason."""
import os
import re
import tempfile

ELEMENT = re.compile(r"<(\w+)>(.*?)</\1>")
ROW = re.compile(r"^<(\w+)><(\w+)>(-?\d+)</\2>.*</\1>$")

# Why a report's rows may come again: the agent never heard that it arrived
# (killed before the server's reply), or could not store its positions.
UNACKNOWLEDGED = "agent died before it heard the upload succeed"
POSITIONS_UNSTORABLE = "positions could not be stored"
MARK_POSITIONS_UNSTORABLE = "positions-unstorable"


class CheckFailure(Exception):
    pass


class Report:
    def __init__(self, receipt, text):
        self.index = receipt.index
        self.name = receipt.name
        self.acknowledged = receipt.acknowledged
        self.marks = receipt.marks
        self.text = text
        self.rows = []       # (table, key, line)
        self.elements = []   # (tag, value) outside the rows, in order
        if not text.startswith("<File>\r\n<CurrCompTime>") or not text.endswith("</File>"):
            raise CheckFailure("report %s is not a whole report: %r ... %r" % (self.name, text[:40], text[-40:]))
        for line in text[len("<File>\r\n"):-len("</File>")].split("\r\n"):
            if not line:
                continue
            row = ROW.match(line)
            if row and row.group(1).startswith("tbl"):
                self.rows.append((row.group(1), int(row.group(3)), line))
                continue
            covered = 0
            for element in ELEMENT.finditer(line):
                if element.start() != covered:
                    break
                self.elements.append((element.group(1), element.group(2)))
                covered = element.end()
            if covered != len(line):
                raise CheckFailure("report %s holds a line that is not whole elements: %r" % (self.name, line))

    def reasons_to_resend(self):
        reasons = []
        if not self.acknowledged:
            reasons.append(UNACKNOWLEDGED)
        if MARK_POSITIONS_UNSTORABLE in self.marks:
            reasons.append(POSITIONS_UNSTORABLE)
        return reasons


class Ledger:
    def __init__(self, site):
        self.site = site
        self._reports = {}

    def reports(self):
        """Every report the server stored so far, decrypted, in arrival order."""
        for receipt in self.site.server.received():
            if receipt.index not in self._reports:
                self._reports[receipt.index] = Report(receipt, self._decrypt(receipt.copy))
        return [self._reports[i] for i in sorted(self._reports)]

    def _decrypt(self, path):
        handle, plain = tempfile.mkstemp(suffix=".xml", dir=self.site.root)
        os.close(handle)
        try:
            result = self.site.tool("trellane-report", "decrypt", path, plain, check=False)
            if result.returncode != 0:
                raise CheckFailure("trellane-report cannot decrypt %s: %s" % (path, result.stderr.strip()))
            with open(plain, "rb") as f:
                return f.read().decode("latin-1")
        finally:
            os.remove(plain)

    def check_names(self):
        """A report stored under the name of an earlier one replaces it on
        a server that keeps files by name. Harmless only when the agent
        never heard that the earlier one arrived, since it sends its rows
        again; returns how often that happened."""
        first = {}
        replaced = 0
        for report in self.reports():
            earlier = first.setdefault(report.name, report)
            if earlier is report:
                continue
            if earlier.acknowledged:
                raise CheckFailure("report %d came under the name of report %d (%s), which the agent knew had "
                                   "arrived: on the server it replaced that report" % (report.index, earlier.index,
                                                                                       report.name))
            replaced += 1
        return replaced

    def deliveries(self):
        """(table, key) -> the reports that carried that row."""
        carried = {}
        for report in self.reports():
            for table, key, line in report.rows:
                expected = self.site.rows.get(table, {}).get(key)
                if expected is None:
                    raise CheckFailure("report %s carries a row nobody added: %s" % (report.name, line))
                if line != expected:
                    raise CheckFailure("report %s carries %s key %d as\n  %s\nbut the database holds\n  %s"
                                       % (report.name, table, key, line, expected))
                carried.setdefault((table, key), []).append(report)
        return carried

    def check_rows(self):
        """Every row delivered, each again only for a reason. Returns how
        often a row came twice, by reason."""
        carried = self.deliveries()
        lost = [(table, key) for table, rows in self.site.rows.items() for key in rows if (table, key) not in carried]
        if lost:
            raise CheckFailure("%d rows never reached the server, e.g. %s" % (len(lost), lost[:5]))
        again = {}
        for (table, key), reports in carried.items():
            for earlier in reports[:-1]:
                reasons = earlier.reasons_to_resend()
                if not reasons:
                    names = ", ".join(r.name for r in reports)
                    raise CheckFailure("%s key %d came %d times (%s) though report %s was acknowledged"
                                       % (table, key, len(reports), names, earlier.name))
                again[reasons[0]] = again.get(reasons[0], 0) + 1
        return again

    def check_positions(self, positions, incremental, whole):
        """No stored position ahead of what the server holds."""
        if positions is None:
            return
        carried = self.deliveries()
        for table in incremental:
            position = positions.get(table, 0)
            missing = [key for key in self.site.rows[table] if key <= position and (table, key) not in carried]
            if missing:
                raise CheckFailure("%s is stored at %d but the server lacks keys %s"
                                   % (table, position, missing[:5]))
        for table in whole:
            held = len({key for (t, key) in carried if t == table})
            if positions.get(table, 0) > held:
                raise CheckFailure("%s is stored at %d rows but the server holds %d"
                                   % (table, positions[table], held))

    def elements(self, prefixes):
        """(report index, tag, value) of the non-row elements whose tags start
        with one of prefixes, in order."""
        found = []
        for report in self.reports():
            for tag, value in report.elements:
                if tag.startswith(prefixes):
                    found.append((report.index, tag, value.strip()))
        return found


class DvrExpectations:
    """What the DVR changed and when, and so what the reports must show: an
    element arrives when its value differs from the one last reported."""

    def __init__(self):
        self.reported = {}
        self.expected = []   # (tag, value, receipts seen when it changed)

    def forget_reported(self):
        # A new run of the agent has reported nothing yet.
        self.reported = {}

    def change(self, tag, value, after, case_sensitive=True):
        last = self.reported.get(tag, "0")
        same = last == value if case_sensitive else last.lower() == value.lower()
        if same:
            return
        self.reported[tag] = value
        self.expected.append((tag, value, after))

    def status(self, total, on, signal, after):
        self.change("CAMERACOUNT", str(total), after)
        self.change("CAMERAON", str(sum(1 << c for c in on)), after)
        self.change("SIGNALON", str(sum(1 << c for c in signal)), after)

    def recording(self, camera, number, motion, after):
        self.expected.append(("KVCAMERA%d" % camera, "%010d" % number, after))
        if motion:
            self.expected.append(("KVMDET%d" % camera, "MDET", after))

    def camera_name(self, camera, name, after):
        self.change("CAMERANAME%d" % camera, name, after, case_sensitive=False)

    def check(self, observed, slack=1):
        """observed: (report index, tag, value). Each change must arrive once,
        in order, in the first report built after it (or, when the change
        raced that report's start, the one after)."""
        by_tag = {}
        for index, tag, value in observed:
            by_tag.setdefault(tag, []).append((index, value))
        wanted = {}
        for tag, value, after in self.expected:
            wanted.setdefault(tag, []).append((value, after))
        for tag in sorted(set(by_tag) | set(wanted)):
            seen = by_tag.get(tag, [])
            want = wanted.get(tag, [])
            if [v for _, v in seen] != [v for v, _ in want]:
                raise CheckFailure("%s: the reports show %s, the DVR changed it to %s"
                                   % (tag, seen, [v for v, _ in want]))
            for (index, value), (_, after) in zip(seen, want):
                if not after < index <= after + 1 + slack:
                    raise CheckFailure("%s = %s changed after report %d but arrived in report %d"
                                       % (tag, value, after, index))
