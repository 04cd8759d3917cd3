"""Parses a mail message with Python's email package and prints what a mail
reader sees, one "key=value" line each, for the C++ tests to check.

usage: parse_message.py MESSAGE_FILE PAYLOAD_DIR

Leaf parts are numbered in reading order; each one's decoded content is
written to PAYLOAD_DIR/part<N>.bin. Line breaks inside values are shown as
\\r and \\n.
"""
import datetime
import email
import email.policy
import email.utils
import os
import sys


def escaped(value):
    return str(value).replace("\r", "\\r").replace("\n", "\\n")


def structure(part):
    if part.is_multipart():
        inner = ",".join(structure(p) for p in part.get_payload())
        return "%s(%s)" % (part.get_content_type(), inner)
    return part.get_content_type()


def main():
    path, payload_dir = sys.argv[1], sys.argv[2]
    with open(path, "rb") as f:
        raw = f.read()
    message = email.message_from_bytes(raw, policy=email.policy.compat32)
    out = []
    out.append("structure=" + structure(message))
    defects = sum(len(p.defects) for p in message.walk())
    out.append("defects=%d" % defects)
    out.append("header_names=" + ",".join(message.keys()))
    for name, value in message.items():
        out.append("header.%s=%s" % (name, escaped(value)))
    for kind in ("from", "to", "cc"):
        pairs = email.utils.getaddresses(message.get_all(kind, []))
        out.append("addresses.%s=%s" % (kind, ";".join("%s|%s" % p for p in pairs)))
    if message["Date"]:
        when = email.utils.parsedate_to_datetime(message["Date"])
        out.append("date_utc=" + when.astimezone(datetime.timezone.utc).isoformat())
    if message.is_multipart():
        out.append("preamble=" + escaped(message.preamble or ""))
    leaves = [p for p in message.walk() if not p.is_multipart()]
    out.append("parts=%d" % len(leaves))
    for index, part in enumerate(leaves):
        key = "part.%d." % index
        out.append(key + "type=" + part.get_content_type())
        out.append(key + "charset=" + (part.get_content_charset() or ""))
        out.append(key + "cte=" + (part.get("Content-Transfer-Encoding") or ""))
        out.append(key + "disposition=" + (part.get_content_disposition() or ""))
        out.append(key + "filename=" + (part.get_filename() or ""))
        out.append(key + "name=" + (part.get_param("name") or ""))
        out.append(key + "content_id=" + (part.get("Content-ID") or ""))
        payload = part.get_payload(decode=True) or b""
        with open(os.path.join(payload_dir, "part%d.bin" % index), "wb") as f:
            f.write(payload)
    sys.stdout.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
