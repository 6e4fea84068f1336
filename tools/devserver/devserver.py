#!/usr/bin/env python3
"""Development server: the launcher's directory service and CDN on 127.0.0.1.

Tests and the demo point the launcher at this server instead of the real services. It serves a
content folder as the CDN (HTTP/1.1 keep-alive, single byte ranges), answers the directory
service's "get/urls" and "pre_download" requests from a JSON description, accepts the analytics
posts, the attribution queries and the address echo, writes every request as one JSON line, and
injects faults per path so that tests can provoke each network failure the launcher must survive.

Python 3 standard library only. Start it with --port 0 and read the port from the first line of
standard output ("PORT 43211"). README.md beside this file describes the formats.
"""

import argparse
import base64
import collections
import copy
import datetime
import email.utils
import fcntl
import fnmatch
import http.server
import json
import mimetypes
import os
import re
import select
import signal
import socket
import socketserver
import struct
import sys
import termios
import threading
import time
import traceback
import urllib.parse

HOST = "127.0.0.1"
CONTROL_SEGMENT = "_control"
MAX_REQUEST_BODY = 16 * 1024 * 1024
BODY_CHUNK = 256 * 1024
SENDFILE_CHUNK = 8 * 1024 * 1024
# A keep-alive connection that stays silent this long is closed, so a vanished client cannot pin
# a handler thread for ever.
IDLE_TIMEOUT_S = 120.0
LOG_MEMORY_LIMIT = 100000
# How long a log or statistics request waits for replies whose last bytes are being written (a
# client that stops reading can hold a final write open indefinitely).
FINISHING_WAIT_S = 2.0
# How long a connection's end waits, at a stop, for the client to acknowledge it before the
# connection is reset; an attentive client's kernel acknowledges within some 40 ms.
STOP_END_WAIT_S = 1.0

DEFAULT_PATHS = {"tracking": "/track/json_track", "attribution": "/v1/adjust", "echo": "/ip"}
DEFAULT_REPLIES = {
    "tracking": {"code": 0, "msg": "ok"},
    "attribution": {"status": "ok"},
    "echo": "{client}\n",
}
DESCRIPTION_KEYS = {"gate", "gate_by_key", "pre_download", "echo", "tracking", "attribution",
                    "routes", "paths"}
REPLY_CONTROL_KEYS = {"_status", "_text", "_headers", "_content_type"}


class ConfigError(ValueError):
    """A service description or fault list that cannot be used."""


class BadPath(ValueError):
    """A request target that is malformed or tries to leave the content folder."""


class _BodyError(Exception):
    def __init__(self, status, message):
        super().__init__(message)
        self.status = status


class _Stopping(Exception):
    """The server is shutting down while a reply waits or is throttled."""


def _now_iso():
    return datetime.datetime.now(datetime.timezone.utc).isoformat(timespec="milliseconds")


def _is_int(value):
    return isinstance(value, int) and not isinstance(value, bool)


def _is_number(value):
    return (isinstance(value, (int, float)) and not isinstance(value, bool)
            and value == value and value not in (float("inf"), float("-inf")))


def load_json_file(path):
    try:
        with open(path, "r", encoding="utf-8") as f:
            return json.load(f)
    except (OSError, ValueError) as e:
        raise ConfigError(f"{path}: {e}") from None


# ---------------------------------------------------------------------------------------------
# Request targets and the content folder

def split_target(target):
    """Returns (decoded path segments, raw query) of a request target.

    Segments are split before percent-decoding, so an encoded "/" or "\\" can never join two
    names. Empty segments are dropped (like a CDN that merges slashes); this is safe because
    every name is joined under the content root and "." and ".." are refused outright.
    """
    if target.startswith("/"):
        path, _, query = target.partition("?")
    else:
        parts = urllib.parse.urlsplit(target)
        if parts.scheme.lower() not in ("http", "https") or not parts.path.startswith("/"):
            raise BadPath("request target is not a path")
        path, query = parts.path, parts.query
    path = path.partition("#")[0]
    segments = []
    for raw in path.split("/"):
        if raw == "":
            continue
        try:
            raw_bytes = raw.encode("latin-1")  # http.server decodes the request line as latin-1
        except UnicodeEncodeError:
            raw_bytes = raw.encode("utf-8")
        try:
            name = urllib.parse.unquote_to_bytes(raw_bytes).decode("utf-8")
        except UnicodeDecodeError:
            raise BadPath("path is not UTF-8") from None
        if name in (".", ".."):
            raise BadPath("dot segment")
        if any(c in name for c in "/\\:") or any(ord(c) < 32 or ord(c) == 127 for c in name):
            raise BadPath("forbidden character in path")
        segments.append(name)
    return segments, query


def resolve_content(root, segments):
    """Returns the real path of a regular file under root, or None."""
    if root is None or not segments:
        return None
    real = os.path.realpath(os.path.join(root, *segments))
    try:
        if os.path.commonpath([root, real]) != root:
            return None  # a link that points out of the folder
    except ValueError:
        return None
    return real if os.path.isfile(real) else None


UNSATISFIABLE = "unsatisfiable"
_RANGE_ITEM = re.compile(r"[ \t]*([0-9]*)[ \t]*-[ \t]*([0-9]*)[ \t]*\Z")


def _range_number(digits):
    # Python refuses to convert very long digit strings; anything this long is out of range.
    return int(digits) if len(digits) <= 19 else 10 ** 19


def parse_range(header, size):
    """Interprets a Range header for an entity of size bytes.

    Returns (first, last) inclusive for a satisfiable single range, UNSATISFIABLE, or None when
    the header is to be ignored (another unit, bad syntax, or several ranges: those get the
    whole entity with 200, which HTTP allows).
    """
    unit, sep, items = header.partition("=")
    if not sep or unit.strip().lower() != "bytes":
        return None
    parts = items.split(",")
    if len(parts) != 1:
        return None
    match = _RANGE_ITEM.match(parts[0])
    if not match:
        return None
    first, last = match.groups()
    if not first and not last:
        return None
    if not first:
        count = _range_number(last)
        if count == 0 or size == 0:
            return UNSATISFIABLE
        return max(0, size - count), size - 1
    start = _range_number(first)
    end = _range_number(last) if last else size - 1
    if last and end < start:
        return None
    if start >= size:
        return UNSATISFIABLE
    return start, min(end, size - 1)


# ---------------------------------------------------------------------------------------------
# Fault rules

_RULE_KEYS = {"path", "regex", "method", "range", "status", "reset_after", "short_body",
              "wrong_bytes", "ignore_range", "delay_ms", "rate", "stall", "times", "skip",
              "comment"}
_FAULT_KINDS = ("status", "reset_after", "short_body", "wrong_bytes", "ignore_range", "delay_ms",
                "rate", "stall")


class FaultRule:
    """One fault rule: which requests it matches, what it does to them, how often."""

    def __init__(self, definition, index):
        where = f"fault rule {index}"
        if not isinstance(definition, dict):
            raise ConfigError(f"{where}: not an object")
        unknown = sorted(set(definition) - _RULE_KEYS)
        if unknown:
            raise ConfigError(f"{where}: unknown key(s) {', '.join(unknown)}")
        self.definition = copy.deepcopy(definition)
        self.index = index
        self.glob = self._text(definition, "path", where)
        self.regex = self._pattern(definition, "regex", where)
        method = self._text(definition, "method", where)
        self.method = method.upper() if method is not None else None
        self.range = self._pattern(definition, "range", where)
        self.status = self._int(definition, "status", where, 100, 599)
        self.reset_after = self._int(definition, "reset_after", where, -1)
        short = definition.get("short_body")
        if short is None or short is False:
            self.short_body = None
        elif short is True:
            self.short_body = "half"
        elif _is_int(short) and short >= 0:
            self.short_body = short
        else:
            raise ConfigError(f"{where}: short_body must be true or a byte count")
        wrong = definition.get("wrong_bytes")
        if wrong is None or wrong is False:
            self.wrong_bytes = 0
        elif wrong is True:
            self.wrong_bytes = 1
        elif _is_int(wrong) and wrong >= 1:
            self.wrong_bytes = wrong
        else:
            raise ConfigError(f"{where}: wrong_bytes must be true or a positive count")
        ignore = definition.get("ignore_range", False)
        if not isinstance(ignore, bool):
            raise ConfigError(f"{where}: ignore_range must be a boolean")
        self.ignore_range = ignore
        self.delay_ms = self._number(definition, "delay_ms", where, allow_zero=True)
        self.rate = self._number(definition, "rate", where, allow_zero=False)
        stall = definition.get("stall", False)
        if not isinstance(stall, bool):
            raise ConfigError(f"{where}: stall must be a boolean")
        self.stall = stall
        self.times = self._int(definition, "times", where, 0)
        self.skip = self._int(definition, "skip", where, 0) or 0
        self.matched = 0
        self.applied = 0

    @staticmethod
    def _text(definition, key, where):
        value = definition.get(key)
        if value is not None and not isinstance(value, str):
            raise ConfigError(f"{where}: {key} must be a string")
        return value

    @classmethod
    def _pattern(cls, definition, key, where):
        text = cls._text(definition, key, where)
        if text is None:
            return None
        try:
            return re.compile(text)
        except re.error as e:
            raise ConfigError(f"{where}: bad {key}: {e}") from None

    @staticmethod
    def _int(definition, key, where, low, high=None):
        value = definition.get(key)
        if value is None:
            return None
        if not _is_int(value) or value < low or (high is not None and value > high):
            bounds = f"{low}..{high}" if high is not None else f">= {low}"
            raise ConfigError(f"{where}: {key} must be an integer {bounds}")
        return value

    @staticmethod
    def _number(definition, key, where, allow_zero):
        value = definition.get(key)
        if value is None:
            return None
        if not _is_number(value) or value < 0 or (value == 0 and not allow_zero):
            kind = "non-negative" if allow_zero else "positive"
            raise ConfigError(f"{where}: {key} must be a {kind} number")
        return value

    def kinds(self):
        # "is" on purpose: 0 is a meaningful value (reset right after the headers), not "off".
        return [k for k in _FAULT_KINDS
                if self.definition.get(k) is not None and self.definition.get(k) is not False]

    def matches(self, method, path, range_header):
        if self.method is not None and method != self.method:
            return False
        if self.glob is not None and not fnmatch.fnmatchcase(path, self.glob):
            return False
        if self.regex is not None and not self.regex.search(path):
            return False
        if self.range is not None and (range_header is None or not self.range.search(range_header)):
            return False
        return True

    def describe(self):
        return {"rule": self.index, "kinds": self.kinds()}

    def to_json(self):
        remaining = None if self.times is None else max(0, self.times - self.applied)
        return dict(self.definition, index=self.index, matched=self.matched, applied=self.applied,
                    remaining=remaining)


def parse_fault_rules(data):
    """Accepts a list of rules or {"rules": [...]}."""
    if isinstance(data, dict) and set(data) <= {"rules", "comment"}:
        data = data.get("rules", [])
    if not isinstance(data, list):
        raise ConfigError("faults must be a list of rules or {\"rules\": [...]}")
    return [FaultRule(definition, i) for i, definition in enumerate(data)]


# ---------------------------------------------------------------------------------------------
# Service description and the replies built from it

def _check_reply(definition, where):
    if definition is None or isinstance(definition, str):
        return
    if not isinstance(definition, dict):
        raise ConfigError(f"{where}: a reply is an object or a text")
    unknown = sorted(k for k in definition if k.startswith("_") and k not in REPLY_CONTROL_KEYS)
    if unknown:
        raise ConfigError(f"{where}: unknown reply key(s) {', '.join(unknown)}")
    status = definition.get("_status", 200)
    if not _is_int(status) or not 100 <= status <= 599:
        raise ConfigError(f"{where}: _status must be an HTTP status code")
    for key in ("_text", "_content_type"):
        if key in definition and not isinstance(definition[key], str):
            raise ConfigError(f"{where}: {key} must be a string")
    headers = definition.get("_headers", {})
    if not isinstance(headers, dict) or not all(
            isinstance(k, str) and isinstance(v, str) for k, v in headers.items()):
        raise ConfigError(f"{where}: _headers must map names to strings")


def validate_description(desc):
    if not isinstance(desc, dict):
        raise ConfigError("the service description must be a JSON object")
    unknown = sorted(k for k in desc if not k.startswith("_") and k not in DESCRIPTION_KEYS)
    if unknown:
        raise ConfigError(f"service description: unknown key(s) {', '.join(unknown)}")
    for name in ("gate", "pre_download", "echo", "tracking", "attribution"):
        _check_reply(desc.get(name), name)
    for table in ("gate_by_key", "routes"):
        entries = desc.get(table, {})
        if not isinstance(entries, dict):
            raise ConfigError(f"{table} must be an object")
        for key, definition in entries.items():
            if table == "routes" and not key.startswith("/"):
                raise ConfigError(f"routes: path {key!r} must start with /")
            _check_reply(definition, f"{table}[{key!r}]")
    paths = desc.get("paths", {})
    if not isinstance(paths, dict):
        raise ConfigError("paths must be an object")
    for key, value in paths.items():
        if key not in DEFAULT_PATHS:
            raise ConfigError(f"paths: unknown endpoint {key!r}")
        if not isinstance(value, str) or not value.startswith("/"):
            raise ConfigError(f"paths[{key!r}] must be a path starting with /")


def _compact(value):
    return json.dumps(value, ensure_ascii=False, separators=(",", ":"))


def _encode_plain(obj):
    return _compact(obj)


def _encode_gate(obj):
    # The directory service carries its options and the embedded version map as JSON text.
    for key in ("Others", "CDN"):
        if isinstance(obj.get(key), (dict, list)):
            obj[key] = _compact(obj[key])
    return _compact(obj)


def _encode_pre_download(obj):
    info = obj.get("info")
    if isinstance(info, list):
        obj["info"] = [_compact(e) if isinstance(e, (dict, list)) else e for e in info]
    elif isinstance(info, dict):
        obj["info"] = _compact(info)
    return _compact(obj)


class Reply:
    """Status, headers and body of one answer; the body is bytes or a slice of a file."""

    def __init__(self, status, body=b"", content_type="text/plain; charset=utf-8", headers=()):
        self.status = status
        self.body = body
        self.file_path = None
        self.offset = 0
        self.length = len(body)
        self.headers = [("Content-Type", content_type)] + list(headers)

    @classmethod
    def text(cls, status, text, headers=()):
        return cls(status, text.encode("utf-8"), headers=headers)

    @classmethod
    def file(cls, status, path, offset, length, content_type, headers):
        reply = cls(status, b"", content_type, headers)
        reply.file_path, reply.offset, reply.length = path, offset, length
        return reply


def render_reply(definition, encode, placeholders):
    if definition is None:
        return Reply.text(404, "not configured\n")
    if isinstance(definition, str):
        body, content_type, status, headers = definition, "text/plain; charset=utf-8", 200, {}
    else:
        status = definition.get("_status", 200)
        headers = definition.get("_headers", {})
        if "_text" in definition:
            body, content_type = definition["_text"], "text/plain; charset=utf-8"
        else:
            obj = copy.deepcopy({k: v for k, v in definition.items() if not k.startswith("_")})
            body, content_type = encode(obj), "application/json"
        content_type = definition.get("_content_type", content_type)
    for name, value in placeholders.items():
        body = body.replace(name, value)
    return Reply(status, body.encode("utf-8"), content_type, headers.items())


def content_reply(root, segments, method, range_header, ignore_range):
    if method not in ("GET", "HEAD"):
        return Reply.text(405, "method not allowed\n", [("Allow", "GET, HEAD")])
    path = resolve_content(root, segments)
    if path is None:
        return Reply.text(404, "not found\n")
    st = os.stat(path)
    size = st.st_size
    headers = [("Accept-Ranges", "bytes"),
               ("Last-Modified", email.utils.formatdate(st.st_mtime, usegmt=True)),
               ("ETag", f'"{size:x}-{st.st_mtime_ns:x}"')]
    content_type = mimetypes.guess_type(path)[0] or "application/octet-stream"
    wanted = None if ignore_range or range_header is None else parse_range(range_header, size)
    if wanted == UNSATISFIABLE:
        return Reply.text(416, "range not satisfiable\n",
                          headers + [("Content-Range", f"bytes */{size}")])
    if wanted is None:
        return Reply.file(200, path, 0, size, content_type, headers)
    first, last = wanted
    return Reply.file(206, path, first, last - first + 1, content_type,
                      headers + [("Content-Range", f"bytes {first}-{last}/{size}")])


# ---------------------------------------------------------------------------------------------
# Shared state: description, faults, log, statistics, open connections

def _unsent_bytes(sock):
    """Bytes written to a TCP socket that the peer has not yet taken (0 where unknown)."""
    try:
        return struct.unpack("i", fcntl.ioctl(sock.fileno(), termios.TIOCOUTQ, b"\0" * 4))[0]
    except (OSError, ValueError):
        return 0


def _set_reset_on_close(sock):
    """SO_LINGER 0: closing the socket sends a TCP reset and drops what is still unsent."""
    try:
        sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
    except OSError:
        pass


def _resets_on_close(sock):
    try:
        linger = sock.getsockopt(socket.SOL_SOCKET, socket.SO_LINGER, 8)
        return struct.unpack("ii", linger) == (1, 0)
    except (OSError, struct.error):
        return False


# TCP states (the first byte of TCP_INFO) in which this side's end has not been acknowledged.
_END_UNACKNOWLEDGED_STATES = {4, 9, 11}  # FIN_WAIT1, LAST_ACK, CLOSING


def _end_unacknowledged(sock):
    """Whether this side's end (FIN), or bytes queued before it, still wait for the peer."""
    try:
        state = sock.getsockopt(socket.IPPROTO_TCP, socket.TCP_INFO, 1)[0]
    except (OSError, IndexError):
        return False
    return state in _END_UNACKNOWLEDGED_STATES


class ServerState:
    """Everything the handler threads share; every access goes through `lock`."""

    def __init__(self, content_root, description, rules, log_path, verbose=False):
        self.lock = threading.Lock()
        # Signalled when a request whose last bytes are on their way gets its log record; see
        # mark_finishing.
        self._logged = threading.Condition(self.lock)
        self._finishing = 0
        self.content_root = os.path.realpath(content_root) if content_root else None
        self.description = description
        self.rules = rules
        self.verbose = verbose
        self.port = 0
        self.stopping = threading.Event()
        self.stop_requested = threading.Event()
        self._log = collections.deque(maxlen=LOG_MEMORY_LIMIT)
        self._seq = 0
        self._log_file = open(log_path, "w", encoding="utf-8") if log_path else None
        self._connections = {}
        self._next_conn = 0
        self._reset_stats()

    def _reset_stats(self):
        self._in_flight = collections.Counter()
        self._max_in_flight = collections.Counter()
        self._requests = collections.Counter()
        self._statuses = collections.Counter()
        self._conn_total = 0
        self._conn_max = len(getattr(self, "_connections", {}))

    # Connections ------------------------------------------------------------------------------

    def open_connection(self, sock):
        with self.lock:
            if self.stopping.is_set():
                return None
            self._next_conn += 1
            self._connections[self._next_conn] = (sock, threading.current_thread())
            self._conn_total += 1
            self._conn_max = max(self._conn_max, len(self._connections))
            return self._next_conn

    def close_connection(self, conn_id):
        with self.lock:
            self._connections.pop(conn_id, None)

    def begin_stop(self):
        """Stops delays and throttles and unblocks every handler; returns their threads."""
        with self.lock:
            self.stopping.set()
            open_now = list(self._connections.values())
        for sock, _ in open_now:
            if _unsent_bytes(sock) > 0:
                # The client has stopped reading: an orderly end would wait behind these bytes
                # for ever, leaving the client's socket full, open and readable. A killed
                # client's socket can outlive it in Wine's server, which then wakes for it
                # without end; a reset ends it at once.
                _set_reset_on_close(sock)
            try:
                sock.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
        return [thread for _, thread in open_now]

    # Description and faults -------------------------------------------------------------------

    def snapshot(self):
        with self.lock:
            return self.description

    def set_description(self, desc):
        validate_description(desc)
        with self.lock:
            self.description = desc

    def set_faults(self, data):
        rules = parse_fault_rules(data)
        with self.lock:
            self.rules = rules
        return len(rules)

    def faults_json(self):
        with self.lock:
            return [rule.to_json() for rule in self.rules]

    def pick_fault(self, method, path, range_header):
        """The first rule that matches and still has uses; it counts as applied."""
        with self.lock:
            for rule in self.rules:
                if not rule.matches(method, path, range_header):
                    continue
                rule.matched += 1
                if rule.matched <= rule.skip:
                    continue
                if rule.times is not None and rule.applied >= rule.times:
                    continue
                rule.applied += 1
                return rule
        return None

    # Requests, log, statistics ----------------------------------------------------------------

    def mark_finishing(self, record):
        """Called just before a reply's final write.

        A client may read the last byte and ask for the log before the handler thread has run
        again; the log and statistics requests wait for these records so that they never miss
        a reply the client already holds.
        """
        if record.get("seq") is None or record.get("_finishing"):
            return
        with self.lock:
            record["_finishing"] = True
            self._finishing += 1

    def unmark_finishing(self, record):
        with self.lock:
            if record.pop("_finishing", False):
                self._finishing -= 1
                self._logged.notify_all()

    def _wait_for_finishing(self):
        self._logged.wait_for(lambda: self._finishing == 0, timeout=FINISHING_WAIT_S)

    def begin_request(self, keys, record):
        with self.lock:
            self._seq += 1
            record["seq"] = self._seq
            for key in keys:
                self._requests[key] += 1
                self._in_flight[key] += 1
                self._max_in_flight[key] = max(self._max_in_flight[key], self._in_flight[key])

    def end_request(self, keys, record):
        finishing = record.pop("_finishing", False)
        line = json.dumps(record, ensure_ascii=False)
        with self.lock:
            if finishing:
                self._finishing -= 1
                self._logged.notify_all()
            for key in keys:
                self._in_flight[key] -= 1
            if record.get("status") is not None:
                self._statuses[str(record["status"])] += 1
            self._log.append((record["seq"], line))
            if self._log_file is not None:
                try:
                    self._log_file.write(line + "\n")
                    self._log_file.flush()
                except (OSError, ValueError):
                    pass
        if self.verbose:
            sys.stderr.write(f"devserver: {record['method']} {record['path']} -> "
                             f"{record['status']} {record['bytes']}B {record['end']}\n")

    def log_text(self, since=0):
        # Records are stored as requests end; readers get them in arrival order.
        with self.lock:
            self._wait_for_finishing()
            entries = sorted(entry for entry in self._log if entry[0] > since)
        return "".join(line + "\n" for _, line in entries)

    def stats_json(self):
        with self.lock:
            self._wait_for_finishing()
            return {
                "requests": dict(self._requests),
                "in_flight": {k: v for k, v in self._in_flight.items()},
                "max_in_flight": dict(self._max_in_flight),
                "statuses": dict(self._statuses),
                "connections": {"open": len(self._connections), "max_open": self._conn_max,
                                "total": self._conn_total},
                "last_seq": self._seq,
            }

    def reset(self):
        with self.lock:
            self._wait_for_finishing()
            self.rules = []
            self._log.clear()
            in_flight = +self._in_flight
            self._reset_stats()
            self._in_flight.update(in_flight)
            self._max_in_flight.update(in_flight)

    def close_log(self):
        with self.lock:
            if self._log_file is not None:
                self._log_file.close()
                self._log_file = None


# ---------------------------------------------------------------------------------------------
# Request handling

class _Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    timeout = IDLE_TIMEOUT_S

    def version_string(self):
        return "tvl-devserver/1"

    def setup(self):
        super().setup()
        self.state = self.server.state
        if self.server.send_buffer:
            # A small send buffer makes a throttled client felt at once.
            self.connection.setsockopt(socket.SOL_SOCKET, socket.SO_SNDBUF,
                                       self.server.send_buffer)
        self.conn_id = self.state.open_connection(self.connection)
        self.conn_requests = 0

    def handle(self):
        if self.conn_id is not None:
            super().handle()

    def finish(self):
        try:
            super().finish()
        except OSError:
            pass
        finally:
            if self.conn_id is not None:
                self._end_connection()
                self.state.close_connection(self.conn_id)

    def _end_connection(self):
        """Ends the connection in order and waits until the client has taken the end; resets it
        if the client does not: within a second of a stop, or after the idle time without
        taking a byte.

        An end the client never acknowledges (it stopped reading with the reply, or the end, not
        taken) would otherwise outlive the closed socket in the kernel until its retries ran out,
        and then vanish without a reset: the client's socket stays open, full and readable. A
        killed client's socket can outlive it in Wine's server, which then wakes for it without
        end. The connection stays counted as open while its end is on its way, so a stop finds
        it and waits for this thread. (A client that ended its side first gets no reset from
        Linux once the end has been sent; only a half-closed client can meet that.)
        """
        sock = self.connection
        try:
            sock.shutdown(socket.SHUT_WR)
        except OSError:
            return
        unsent = _unsent_bytes(sock)
        progress_at = time.monotonic()
        stop_seen_at = None
        pause = 0.001
        while _end_unacknowledged(sock) and not _resets_on_close(sock):
            now = time.monotonic()
            still_unsent = _unsent_bytes(sock)
            if still_unsent < unsent:  # a slow client still reading is not cut off
                unsent, progress_at = still_unsent, now
            if self.state.stopping.is_set() and stop_seen_at is None:
                stop_seen_at = now
            if now - progress_at >= IDLE_TIMEOUT_S or (stop_seen_at is not None and
                                                       now - stop_seen_at >= STOP_END_WAIT_S):
                _set_reset_on_close(sock)
                return
            time.sleep(pause)
            # The client's kernel may delay its acknowledgement of the end by some 40 ms.
            pause = min(pause * 2, 0.01)

    def log_message(self, fmt, *args):
        if self.state.verbose:
            sys.stderr.write("devserver: " + (fmt % args) + "\n")

    def do_GET(self):
        self._serve()

    do_HEAD = do_POST = do_PUT = do_DELETE = do_OPTIONS = do_PATCH = do_GET

    # One request ------------------------------------------------------------------------------

    def _serve(self):
        self.conn_requests += 1
        started = time.monotonic()
        self._headers_sent = False
        raw_path, _, raw_query = self.path.partition("?")
        record = {
            "seq": None, "time": _now_iso(), "conn": self.conn_id,
            "client_port": self.client_address[1], "conn_request": self.conn_requests,
            "method": self.command, "path": raw_path, "query": raw_query, "params": {},
            "range": self.headers.get("Range"), "endpoint": None, "status": None, "bytes": 0,
            "end": None, "fault": None, "error": None,
            "headers": {k: v for k, v in self.headers.items()},
        }
        try:
            body = self._read_body()
        except _BodyError as e:
            self.close_connection = True
            body, body_error = None, e
        else:
            body_error = None
            if body:
                try:
                    record["body"] = body.decode("utf-8")
                except UnicodeDecodeError:
                    record["body_base64"] = base64.b64encode(body).decode("ascii")
        try:
            segments, query = split_target(self.path)
            record["params"] = dict(urllib.parse.parse_qsl(query, keep_blank_values=True))
        except BadPath as e:
            segments, bad_path = None, e
        else:
            bad_path = None

        if segments and segments[0] == CONTROL_SEGMENT and body_error is None:
            self._control(segments[1:], record["params"], body)
            return

        desc = self.state.snapshot()
        paths = dict(DEFAULT_PATHS, **desc.get("paths", {}))
        endpoint = "invalid" if segments is None else self._classify(segments, desc, paths)
        record["endpoint"] = endpoint
        keys = ["all", endpoint]
        if segments:
            keys.append("/" + segments[0])
        self.state.begin_request(keys, record)
        try:
            if body_error is not None:
                self._send(Reply.text(body_error.status, f"{body_error}\n"), None, record)
            elif bad_path is not None:
                self._send(Reply.text(400, f"bad path: {bad_path}\n"), None, record)
            else:
                path = "/" + "/".join(segments)
                rule = self.state.pick_fault(self.command, path, record["range"])
                if rule is not None:
                    record["fault"] = rule.describe()
                    if rule.stall:
                        self._stall(record)
                        return
                    if rule.delay_ms and self.state.stopping.wait(rule.delay_ms / 1000.0):
                        raise _Stopping()
                if rule is not None and rule.status is not None:
                    reply = Reply.text(rule.status, f"injected fault: status {rule.status}\n")
                else:
                    reply = self._dispatch(endpoint, segments, path, record["params"], desc,
                                           rule is not None and rule.ignore_range)
                self._send(reply, rule, record)
        except _Stopping:
            record["end"] = "stopped"
            self.close_connection = True
        except OSError as e:
            record["end"] = "stopped" if self.state.stopping.is_set() else "client_gone"
            record["error"] = f"{type(e).__name__}: {e}"
            self.close_connection = True
        except Exception as e:  # a bug here must not take the connection down silently
            traceback.print_exc(file=sys.stderr)
            self.close_connection = True
            if not self._headers_sent:
                try:
                    self._send(Reply.text(500, "internal error\n"), None, record)
                except OSError:
                    pass
            record["end"] = "internal_error"
            record["error"] = f"{type(e).__name__}: {e}"
        finally:
            record["duration_ms"] = round((time.monotonic() - started) * 1000.0, 3)
            self.state.end_request(keys, record)

    def _stall(self, record):
        """Holds the request unanswered until the client gives up or the server stops.

        What the client sends meanwhile is read and dropped, so that its end is seen.
        """
        self.close_connection = True
        poller = select.poll()
        poller.register(self.connection.fileno(), select.POLLIN)
        while not self.state.stopping.is_set():
            if not poller.poll(100):
                continue
            try:
                if self.connection.recv(65536):
                    continue
            except OSError:
                pass
            break  # the connection ended: the client's doing, or the stop's
        record["end"] = "stopped" if self.state.stopping.is_set() else "client_gone"

    def _read_body(self):
        encoding = self.headers.get("Transfer-Encoding")
        if encoding is not None:
            if encoding.strip().lower() != "chunked":
                raise _BodyError(501, "unsupported transfer encoding")
            return self._read_chunked()
        length = self.headers.get("Content-Length")
        if length is None:
            return b""
        length = length.strip()
        if not length.isascii() or not length.isdigit() or len(length) > 12:
            raise _BodyError(400, "bad Content-Length")
        count = int(length)
        if count > MAX_REQUEST_BODY:
            raise _BodyError(413, "request body too large")
        data = self.rfile.read(count)
        if len(data) < count:
            raise _BodyError(400, "request body cut short")
        return data

    def _read_chunked(self):
        data = bytearray()
        while True:
            line = self.rfile.readline(1026)
            size_text = line.split(b";", 1)[0].strip()
            if not re.fullmatch(rb"[0-9A-Fa-f]{1,8}", size_text):
                raise _BodyError(400, "bad chunk size")
            size = int(size_text, 16)
            if size == 0:
                break
            if len(data) + size > MAX_REQUEST_BODY:
                raise _BodyError(413, "request body too large")
            chunk = self.rfile.read(size)
            if len(chunk) < size or self.rfile.readline(3) not in (b"\r\n", b"\n"):
                raise _BodyError(400, "chunked body cut short")
            data += chunk
        while True:  # trailer fields end with an empty line
            line = self.rfile.readline(65537)
            if line in (b"\r\n", b"\n", b""):
                break
        return bytes(data)

    @staticmethod
    def _classify(segments, desc, paths):
        path = "/" + "/".join(segments)
        if path in desc.get("routes", {}):
            return "route"
        for name in ("tracking", "attribution", "echo"):
            if path == paths[name]:
                return name
        under_gate = len(segments) > 1 and segments[0].startswith("gate")
        tail = segments[1:] if under_gate else segments
        if tail == ["get", "urls"]:
            return "gate"
        if tail == ["pre_download"]:
            return "pre_download"
        if segments and segments[0].startswith("cdn"):
            return "content"
        return "unknown"

    def _dispatch(self, endpoint, segments, path, params, desc, ignore_range):
        method = self.command
        if endpoint == "content":
            return content_reply(self.state.content_root, segments[1:], method,
                                 self.headers.get("Range"), ignore_range)
        if endpoint == "unknown":
            return Reply.text(404, "not found\n")
        allowed = ("POST",) if endpoint == "tracking" else ("GET", "HEAD", "POST")
        if method not in allowed:
            return Reply.text(405, "method not allowed\n", [("Allow", ", ".join(allowed))])
        placeholders = {
            "{port}": str(self.state.port),
            "{host}": HOST,
            "{base}": f"http://{HOST}:{self.state.port}",
            "{client}": self.client_address[0],
        }
        if endpoint == "route":
            return render_reply(desc["routes"][path], _encode_plain, placeholders)
        if endpoint == "gate":
            by_key = desc.get("gate_by_key", {})
            definition = by_key[params["key"]] if params.get("key") in by_key else desc.get("gate")
            return render_reply(definition, _encode_gate, placeholders)
        if endpoint == "pre_download":
            return render_reply(desc.get("pre_download"), _encode_pre_download, placeholders)
        definition = desc[endpoint] if endpoint in desc else DEFAULT_REPLIES[endpoint]
        return render_reply(definition, _encode_plain, placeholders)

    # Sending, with the faults that shape it ---------------------------------------------------

    def _send(self, reply, rule, record):
        if rule is not None and rule.reset_after == -1:
            record["end"] = "reset"
            self.state.mark_finishing(record)
            self._reset()
            return
        limit = 0 if self.command == "HEAD" else reply.length
        ending = "complete"
        if rule is not None and rule.short_body is not None:
            cut = reply.length // 2 if rule.short_body == "half" else rule.short_body
            limit, ending = min(limit, cut), "closed"
        if rule is not None and rule.reset_after is not None and rule.reset_after >= 0:
            limit, ending = min(limit, rule.reset_after), "reset"
        record["status"] = reply.status
        self.send_response(reply.status)
        for name, value in reply.headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(reply.length))
        self._headers_sent = True
        if limit <= 0:
            self.state.mark_finishing(record)
        self.end_headers()
        sent = self._write_body(reply, limit, rule, record)
        if sent < limit:
            ending = "closed"  # the file shrank under us; the length promised cannot be kept
        record["end"] = ending
        if ending == "reset":
            self._reset()
        elif ending == "closed":
            self.close_connection = True

    def _write_body(self, reply, limit, rule, record):
        if limit <= 0:
            return 0
        flip = rule.wrong_bytes if rule is not None else 0
        rate = rule.rate if rule is not None else None
        self._poller = select.poll()
        self._poller.register(self.connection.fileno(), select.POLLOUT)
        if reply.file_path is not None and not flip and not rate:
            with open(reply.file_path, "rb") as f:
                offset, remaining = reply.offset, limit
                while remaining > 0:
                    size = min(remaining, SENDFILE_CHUNK)
                    count = self._push(record, remaining, size, lambda: os.sendfile(
                        self.connection.fileno(), f.fileno(), offset, size))
                    if count == 0:
                        break  # the file ended early
                    offset += count or 0
                    remaining -= count or 0
                    record["bytes"] += count or 0
            return record["bytes"]
        step = max(1, min(BODY_CHUNK, int(rate / 20))) if rate else BODY_CHUNK
        started = time.monotonic()
        for chunk in self._chunks(reply, limit, step):
            if flip:
                changed = bytearray(chunk)
                count = min(flip, len(changed))
                for i in range(count):
                    changed[i] ^= 0xFF
                flip -= count
                chunk = bytes(changed)
            view = memoryview(chunk)
            while view:
                count = self._push(record, limit - record["bytes"], len(view),
                                   lambda: self.connection.send(view)) or 0
                view = view[count:]
                record["bytes"] += count
            if rate:
                due = started + record["bytes"] / rate - time.monotonic()
                if due > 0 and self.state.stopping.wait(due):
                    raise _Stopping()
        return record["bytes"]

    def _push(self, record, remaining, size, send_once):
        """One send of up to size bytes, once the socket takes data; None if it would block.

        Only the send that may complete the reply counts as finishing (see mark_finishing); the
        wait for a client that has stopped reading does not.
        """
        if not self._poller.poll(IDLE_TIMEOUT_S * 1000):
            raise TimeoutError("the client stopped reading")
        final = size >= remaining
        if final:
            self.state.mark_finishing(record)
        try:
            count = send_once()
        except BlockingIOError:
            count = None
        if final and (count is None or count < remaining):
            self.state.unmark_finishing(record)
        return count

    @staticmethod
    def _chunks(reply, limit, step):
        if reply.file_path is None:
            for i in range(0, limit, step):
                yield reply.body[i:min(i + step, limit)]
            return
        with open(reply.file_path, "rb") as f:
            f.seek(reply.offset)
            remaining = limit
            while remaining > 0:
                chunk = f.read(min(step, remaining))
                if not chunk:
                    return
                remaining -= len(chunk)
                yield chunk

    def _reset(self):
        """Closes with SO_LINGER 0, so the client sees a TCP reset instead of an orderly end."""
        self.close_connection = True
        sock = self.connection
        _set_reset_on_close(sock)
        # The buffered reader holds a reference to the socket; without closing it first the
        # descriptor would stay open and the server would later end the connection with a FIN.
        for closable in (self.rfile, sock):
            try:
                closable.close()
            except OSError:
                pass

    # Control requests (never logged, never faulted) -------------------------------------------

    def _control(self, segments, params, body):
        name, method, state = "/".join(segments), self.command, self.state
        known = {"log": "GET", "stats": "GET", "faults": "GET, POST", "config": "GET, POST",
                 "reset": "POST", "shutdown": "POST"}
        stop_after = False
        if name not in known:
            reply = Reply.text(404, "unknown control request\n")
        elif method not in known[name].split(", "):
            reply = Reply.text(405, "method not allowed\n", [("Allow", known[name])])
        elif name == "log":
            since = params.get("since", "0")
            since = int(since) if since.isascii() and since.isdigit() else 0
            reply = Reply(200, state.log_text(since).encode("utf-8"), "application/x-ndjson")
        elif name == "stats":
            reply = self._json_reply(200, state.stats_json())
        elif method == "GET" and name == "faults":
            reply = self._json_reply(200, state.faults_json())
        elif method == "GET" and name == "config":
            reply = self._json_reply(200, state.snapshot())
        elif name in ("faults", "config"):
            try:
                data = json.loads(body.decode("utf-8"))
                if name == "faults":
                    reply = self._json_reply(200, {"rules": state.set_faults(data)})
                else:
                    state.set_description(data)
                    reply = self._json_reply(200, {"ok": True})
            except (UnicodeDecodeError, ValueError) as e:  # ConfigError is a ValueError
                reply = self._json_reply(400, {"error": str(e)})
        elif name == "reset":
            state.reset()
            reply = self._json_reply(200, {"ok": True})
        else:
            reply = Reply.text(200, "stopping\n", [("Connection", "close")])
            stop_after = True
        self._send(reply, None, {"bytes": 0})
        if stop_after:
            self.close_connection = True
            state.stop_requested.set()

    @staticmethod
    def _json_reply(status, value):
        return Reply(status, (_compact(value) + "\n").encode("utf-8"), "application/json")


class _HttpServer(http.server.ThreadingHTTPServer):
    daemon_threads = True  # joined explicitly, with a deadline, by DevServer.stop
    block_on_close = False

    def __init__(self, state, port, send_buffer=None):
        self.state = state
        self.send_buffer = send_buffer
        super().__init__((HOST, port), _Handler)

    def server_bind(self):
        # HTTPServer would look the host name up; loopback needs no lookup.
        socketserver.TCPServer.server_bind(self)
        self.server_name, self.server_port = HOST, self.server_address[1]

    def handle_error(self, request, client_address):
        error = sys.exc_info()[1]
        if isinstance(error, OSError) and not self.state.verbose:
            return  # clients that vanish mid-request are normal in fault tests
        super().handle_error(request, client_address)


class DevServer:
    """The server bound to 127.0.0.1; start() serves on background threads until stop()."""

    def __init__(self, content=None, description=None, faults=None, log_path=None, port=0,
                 verbose=False, send_buffer=None):
        description = {} if description is None else description
        validate_description(description)
        rules = parse_fault_rules([] if faults is None else faults)
        if content is not None and not os.path.isdir(content):
            raise ConfigError(f"content folder {content} does not exist")
        self.state = ServerState(content, description, rules, log_path, verbose)
        try:
            self._httpd = _HttpServer(self.state, port, send_buffer)
        except OSError:
            self.state.close_log()
            raise
        self.port = self._httpd.server_address[1]
        self.state.port = self.port
        self._serve_thread = None
        self._stop_lock = threading.Lock()
        self._stop_started = False
        self._stopped = threading.Event()

    @property
    def base_url(self):
        return f"http://{HOST}:{self.port}"

    def start(self):
        self._serve_thread = threading.Thread(target=self._httpd.serve_forever,
                                              kwargs={"poll_interval": 0.05},
                                              name="devserver-accept", daemon=True)
        self._serve_thread.start()
        threading.Thread(target=self._watch_stop_request, name="devserver-stop",
                         daemon=True).start()
        return self

    def _watch_stop_request(self):
        self.state.stop_requested.wait()
        self.stop()

    def request_stop(self):
        """Asks for a stop from any thread or a signal handler; does not wait."""
        self.state.stop_requested.set()

    def stop(self, timeout=10.0):
        with self._stop_lock:
            already = self._stop_started
            self._stop_started = True
        if already:
            self._stopped.wait(timeout)
            return
        self.state.stop_requested.set()
        if self._serve_thread is not None:
            self._httpd.shutdown()
        threads = self.state.begin_stop()
        self._httpd.server_close()
        deadline = time.monotonic() + timeout
        for thread in threads:
            if thread is not threading.current_thread():
                thread.join(max(0.0, deadline - time.monotonic()))
        self.state.close_log()
        self._stopped.set()

    def wait_stopped(self, timeout=None):
        return self._stopped.wait(timeout)

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.stop()


# ---------------------------------------------------------------------------------------------
# Command line

def _write_port_file(path, port):
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="ascii") as f:
        f.write(f"{port}\n")
    os.replace(tmp, path)


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--content", help="folder served under /cdn*/")
    parser.add_argument("--config", help="service description (JSON)")
    parser.add_argument("--faults", help="fault rules (JSON)")
    parser.add_argument("--log", help="request log, one JSON object per line (truncated)")
    parser.add_argument("--port", type=int, default=0, help="port on 127.0.0.1; 0 picks one")
    parser.add_argument("--port-file", help="also write the port to this file")
    parser.add_argument("--stop-on-stdin-eof", action="store_true",
                        help="stop when standard input closes (the parent went away)")
    parser.add_argument("--verbose", action="store_true", help="one line per request on stderr")
    parser.add_argument("--send-buffer", type=int, metavar="BYTES",
                        help="socket send buffer of each connection (default: the system's)")
    args = parser.parse_args(argv)

    try:
        description = load_json_file(args.config) if args.config else {}
        faults = load_json_file(args.faults) if args.faults else []
        server = DevServer(args.content, description, faults, args.log, args.port, args.verbose,
                           args.send_buffer)
    except (ConfigError, OSError) as e:
        print(f"devserver: {e}", file=sys.stderr)
        return 2

    for signum in (signal.SIGTERM, signal.SIGINT):
        signal.signal(signum, lambda *_: server.request_stop())
    server.start()
    if args.port_file:
        _write_port_file(args.port_file, server.port)
    print(f"PORT {server.port}", flush=True)
    if args.stop_on_stdin_eof:
        def watch_stdin():
            while sys.stdin.buffer.read(65536):
                pass
            server.request_stop()
        threading.Thread(target=watch_stdin, name="devserver-stdin", daemon=True).start()
    while not server.wait_stopped(0.2):
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
