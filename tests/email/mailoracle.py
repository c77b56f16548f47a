#!/usr/bin/python3
"""Reads each message file given with Python's own e-mail parser (email.policy.default) and
prints, as one JSON array in the order of the arguments, what a reader of the mail sees: subject,
sender name and address, date (seconds since 1970, null without a usable one), the first 200
characters of the plain text, and the other parts as [name, size] (size null for a forwarded
message, which the program keeps as sent, and for a delivery report, which Python keeps only
as header blocks). The parts follow the mail program's rules of what a body is:
the first non-empty text/plain and text/html parts that are no attachment; an empty part
without a file name is none; a forwarded message is one part, named after its file name, else
its subject, with ".eml"."""
import email
import email.policy
import json
import re
import sys


def header_text(msg, name):
    try:
        value = msg[name]
    except Exception:  # a header the policy cannot parse is no text at all
        return ""
    return "" if value is None else " ".join(str(value).split())


def sender(msg):
    try:
        value = msg["from"]
        if value is not None and value.addresses:
            address = value.addresses[0]
            return address.display_name or "", address.addr_spec or ""
    except Exception:
        pass
    return "", ""


def date(msg):
    try:
        value = msg["date"]
        when = value.datetime if value is not None else None
    except Exception:
        return None
    if when is None:
        return None
    if when.tzinfo is None:  # "-0000": the time is UTC
        when = when.replace(tzinfo=__import__("datetime").timezone.utc)
    return int(when.timestamp())


def payload(part):
    data = part.get_payload(decode=True)
    return data if isinstance(data, bytes) else b""


def content_text(part):
    try:
        text = part.get_content()
    except Exception:
        text = payload(part).decode("latin-1")
    return text if isinstance(text, str) else ""


def fallback_name(part):
    sub = part.get_content_subtype().lower()
    return "attachment." + sub if re.fullmatch(r"[a-z0-9]{1,10}", sub) else "attachment"


class Walker:
    def __init__(self):
        self.text = None
        self.html = None
        self.parts = []

    def walk(self, part, depth=0):
        if depth > 32:
            return
        if part.get_content_type() in ("message/rfc822", "message/news"):
            inner = part.get_payload()
            inner = inner[0] if isinstance(inner, list) and inner else inner
            name = part.get_filename() or part.get_param("name") or ""
            if not name and isinstance(inner, email.message.Message):
                name = header_text(inner, "subject")
            name = name or "message"
            self.parts.append([name if name.lower().endswith(".eml") else name + ".eml", None])
            return
        if part.get_content_type() == "message/delivery-status":
            # Read as header blocks, not kept as bytes: its size is not known here.
            self.parts.append([part.get_filename() or fallback_name(part), None])
            return
        if part.is_multipart():
            for child in part.get_payload():
                self.walk(child, depth + 1)
            return
        attached = part.get_content_disposition() == "attachment"
        if not attached and part.get_content_type() == "text/plain" and self.text is None:
            text = content_text(part)
            if text:
                self.text = text
                return
        if not attached and part.get_content_type() == "text/html" and self.html is None:
            text = content_text(part)
            if text:
                self.html = text
                return
        data = payload(part)
        name = part.get_filename()
        if not name and not data.strip():
            return
        self.parts.append([name or fallback_name(part), len(data)])


def read(path):
    # As a POP3 server sends it: every line ending in CRLF.
    with open(path, "rb") as f:
        data = re.sub(rb"\r?\n", b"\r\n", f.read())
    msg = email.message_from_bytes(data, policy=email.policy.default)
    walker = Walker()
    walker.walk(msg)
    name, address = sender(msg)
    text = (walker.text or "").replace("\r\n", "\n").strip()[:200].rstrip()
    return {
        "subject": header_text(msg, "subject"),
        "name": name,
        "address": address,
        "date": date(msg),
        "text": text,
        "parts": sorted(walker.parts, key=lambda p: (p[0], p[1] or 0)),
    }


if __name__ == "__main__":
    json.dump([read(p) for p in sys.argv[1:]], sys.stdout, ensure_ascii=False)
