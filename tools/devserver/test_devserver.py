"""Tests of the development server, against real sockets on 127.0.0.1.

Most cases run the server in-process; the command-line cases start it as a subprocess. No case
measures time: throttling and delays are checked by what has or has not arrived yet.
"""

import fcntl
import http.client
import json
import os
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import termios
import threading
import time
import unittest
import urllib.parse

import devserver

HOST = "127.0.0.1"
HERE = os.path.dirname(os.path.abspath(__file__))
SERVER_SCRIPT = os.path.join(HERE, "devserver.py")
FILE_A = bytes((i * 7 + 3) % 256 for i in range(1000))
BIG = bytes((i * 13 + 1) % 251 for i in range(200 * 1024))
SECRET = b"outside-the-content-folder"

DESCRIPTION = {
    "gate": {
        "DlcAddr": ["{base}/cdn/", "http://127.0.0.1:{port}/cdn2/"],
        "Others": {"PatchOption": 1, "UseWebExtraParam": False, "DlcAddr": ["{base}/cdn/"],
                   "PreDlcAddr": ["{base}/cdn/pre/"]},
        "CDN": {"version": "10077_1_2", "list": {"a.bin": {"md5": "0" * 32, "size": 1000}}},
    },
    "gate_by_key": {"WIN10_10077_1_2": {"DlcAddr": "{base}/cdn-old/"}},
    "pre_download": {"info": [{"pc_addr": ["{base}/cdn/pre/"]}]},
}


def wait_until(predicate, timeout=15.0):
    """Polls a condition that another thread brings about; fails the test only on a hang."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(0.01)
    raise AssertionError("condition not reached")


def read_to_end(sock):
    """Reads until the peer ends; returns (everything read, whether it reset the connection)."""
    received = bytearray()
    while True:
        try:
            chunk = sock.recv(65536)
        except ConnectionResetError:
            return bytes(received), True
        if not chunk:
            return bytes(received), False
        received += chunk


def wait_until_steady(measure, timeout=15.0):
    """Waits until a positive measure holds still over three readings 100 ms apart; returns it."""
    deadline = time.monotonic() + timeout
    readings = []
    while time.monotonic() < deadline:
        readings = (readings + [measure()])[-3:]
        if len(readings) == 3 and readings[0] > 0 and len(set(readings)) == 1:
            return readings[0]
        time.sleep(0.1)
    raise AssertionError(f"no steady value; the last readings {readings}")


def queued_bytes(sock):
    """Bytes waiting in a socket's receive buffer."""
    return struct.unpack("i", fcntl.ioctl(sock.fileno(), termios.FIONREAD, b"\0" * 4))[0]


def tcp_state(sock):
    """The socket's TCP state (the first byte of TCP_INFO)."""
    return sock.getsockopt(socket.IPPROTO_TCP, socket.TCP_INFO, 1)[0]


def raw_exchange(port, data):
    """Sends raw bytes; returns (everything received, whether the peer reset the connection)."""
    with socket.create_connection((HOST, port), timeout=15) as s:
        s.sendall(data)
        return read_to_end(s)


def split_response(data):
    head, _, body = data.partition(b"\r\n\r\n")
    lines = head.decode("latin-1").split("\r\n")
    status = int(lines[0].split(" ")[1])
    headers = {k.lower(): v.strip() for k, _, v in (line.partition(":") for line in lines[1:])}
    return status, headers, body


def make_content(root):
    content = os.path.join(root, "content")
    os.makedirs(os.path.join(content, "sub"))
    os.makedirs(os.path.join(content, "pre"))
    with open(os.path.join(content, "a.bin"), "wb") as f:
        f.write(FILE_A)
    with open(os.path.join(content, "big.bin"), "wb") as f:
        f.write(BIG)
    open(os.path.join(content, "empty.bin"), "wb").close()
    with open(os.path.join(content, "sub", "b.txt"), "wb") as f:
        f.write(b"bee")
    with open(os.path.join(content, "pre", "version_map.txt"), "wb") as f:
        f.write(b'{"version":"10077_2_0","list":{}}')
    with open(os.path.join(content, "donn\u00e9es.bin"), "wb") as f:
        f.write(b"utf8")
    with open(os.path.join(root, "secret.txt"), "wb") as f:
        f.write(SECRET)
    os.symlink(os.path.join(root, "secret.txt"), os.path.join(content, "leak.txt"))
    return content


class ServerTestCase(unittest.TestCase):
    """Runs one in-process server over a fresh content folder per test."""

    description = DESCRIPTION
    faults = None

    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.content = make_content(self.tmp.name)
        self.log_path = os.path.join(self.tmp.name, "requests.jsonl")
        self.start_server()

    def start_server(self):
        self.server = devserver.DevServer(self.content, json.loads(json.dumps(self.description)),
                                          self.faults, self.log_path).start()
        self.port = self.server.port

    def tearDown(self):
        self.server.stop()
        self.tmp.cleanup()

    def connect(self):
        return http.client.HTTPConnection(HOST, self.port, timeout=15)

    def request(self, method, path, headers=None, body=None, conn=None):
        own = conn is None
        conn = conn or self.connect()
        try:
            conn.request(method, path, body=body, headers=headers or {})
            resp = conn.getresponse()
            return resp.status, {k.lower(): v for k, v in resp.getheaders()}, resp.read()
        finally:
            if own:
                conn.close()

    def control(self, method, name, value=None):
        body = None if value is None else json.dumps(value).encode("utf-8")
        status, _, data = self.request(method, "/_control/" + name, body=body)
        return status, data

    def set_faults(self, rules):
        status, data = self.control("POST", "faults", rules)
        self.assertEqual(status, 200, data)

    def log(self):
        status, data = self.control("GET", "log")
        self.assertEqual(status, 200)
        return [json.loads(line) for line in data.decode("utf-8").splitlines()]

    def stats(self):
        return json.loads(self.control("GET", "stats")[1])


class RangeTest(ServerTestCase):
    def test_single_ranges_answer_206_or_416_and_others_the_whole_file(self):
        cases = [
            # Range header, status, expected body slice, Content-Range
            (None, 200, slice(None), None),
            ("bytes=0-0", 206, slice(0, 1), "bytes 0-0/1000"),
            ("bytes=10-19", 206, slice(10, 20), "bytes 10-19/1000"),
            ("bytes=990-", 206, slice(990, None), "bytes 990-999/1000"),
            ("bytes=-5", 206, slice(995, None), "bytes 995-999/1000"),
            ("bytes=-5000", 206, slice(None), "bytes 0-999/1000"),
            ("bytes=900-5000", 206, slice(900, None), "bytes 900-999/1000"),
            ("bytes=999-999", 206, slice(999, None), "bytes 999-999/1000"),
            ("bytes=1000-", 416, None, "bytes */1000"),
            ("bytes=1000-2000", 416, None, "bytes */1000"),
            ("bytes=-0", 416, None, "bytes */1000"),
            ("bytes=99999999999999999999999-", 416, None, "bytes */1000"),
            ("bytes=5-2", 200, slice(None), None),
            ("bytes=0-1,5-6", 200, slice(None), None),
            ("items=0-5", 200, slice(None), None),
            ("bytes=abc", 200, slice(None), None),
        ]
        conn = self.connect()
        for header, status, part, content_range in cases:
            with self.subTest(range=header):
                got, headers, body = self.request(
                    "GET", "/cdn/a.bin", {"Range": header} if header else None, conn=conn)
                self.assertEqual(got, status)
                self.assertEqual(headers.get("content-range"), content_range)
                self.assertEqual(int(headers["content-length"]), len(body))
                if part is not None:
                    self.assertEqual(body, FILE_A[part])
        conn.close()

    def test_empty_file_has_no_satisfiable_range(self):
        status, headers, body = self.request("GET", "/cdn/empty.bin", {"Range": "bytes=0-0"})
        self.assertEqual((status, headers["content-range"]), (416, "bytes */0"))
        status, headers, body = self.request("GET", "/cdn/empty.bin")
        self.assertEqual((status, headers["content-length"], body), (200, "0", b""))

    def test_head_reports_lengths_without_body(self):
        conn = self.connect()
        status, headers, body = self.request("HEAD", "/cdn/a.bin", {"Range": "bytes=100-199"},
                                             conn=conn)
        self.assertEqual((status, headers["content-length"], body), (206, "100", b""))
        # The connection must still be in step after a body-less reply.
        status, _, body = self.request("GET", "/cdn/sub/b.txt", conn=conn)
        self.assertEqual((status, body), (200, b"bee"))
        conn.close()

    def test_one_connection_carries_every_kind_of_reply(self):
        self.set_faults([{"path": "/cdn/flaky.bin", "status": 503}])
        conn = self.connect()
        steps = [
            ("GET", "/cdn/a.bin?t=12345", {}, 200),  # the cache-busting query is ignored
            ("GET", "/cdn/a.bin", {"Range": "bytes=1-2"}, 206),
            ("GET", "/cdn/a.bin", {"Range": "bytes=5000-"}, 416),
            ("GET", "/cdn/missing.bin", {}, 404),
            ("GET", "/cdn/%2e%2e/secret.txt", {}, 400),
            ("POST", "/cdn/a.bin", {}, 405),
            ("GET", "/cdn/flaky.bin", {}, 503),
            ("GET", "/gate/get/urls?key=k", {}, 200),
            ("POST", "/track/json_track", {"Content-Type": "application/json"}, 200),
            ("GET", "/cdn/sub/b.txt", {}, 200),
        ]
        for method, path, headers, status in steps:
            body = b"{}" if method == "POST" else None
            with self.subTest(path=path, method=method):
                self.assertEqual(self.request(method, path, headers, body, conn=conn)[0], status)
        conn.close()
        records = self.log()
        self.assertEqual(len(records), len(steps))
        self.assertEqual({r["conn"] for r in records}, {records[0]["conn"]})
        self.assertEqual([r["conn_request"] for r in records], list(range(1, len(steps) + 1)))


class PathSafetyTest(ServerTestCase):
    def test_hostile_targets_never_reach_outside_the_content_folder(self):
        secret_abs = os.path.join(self.tmp.name, "secret.txt")
        cases = [
            (b"/cdn/../secret.txt", 400),
            (b"/cdn/sub/../../secret.txt", 400),
            (b"/cdn/./a.bin", 400),
            (b"/cdn/%2e%2e/secret.txt", 400),
            (b"/cdn/%2E%2E%2Fsecret.txt", 400),
            (b"/cdn/sub/..%2f..%2fsecret.txt", 400),
            (b"/cdn/..%5csecret.txt", 400),
            (b"/cdn/sub\\..\\..\\secret.txt", 400),
            (b"/cdn/a.bin%00.txt", 400),
            (b"/cdn/a\x00b", 400),
            (b"/cdn/%0d%0aX:1", 400),
            (b"/cdn/C:/Windows/win.ini", 400),
            (b"/cdn/%C0%AE%C0%AE/secret.txt", 400),
            (b"/cdn/%ff", 400),
            (b"C:\\secret.txt", 400),
            (b"*", 400),
            (b"//etc/passwd", 404),
            (b"/cdn//etc/passwd", 404),
            (b"/cdn/" + secret_abs.encode(), 404),
            (b"/cdn/%252e%252e/secret.txt", 404),  # decoded once: a plain name, not a dot segment
            (b"/cdn/leak.txt", 404),  # a link that points out of the folder
            (b"/cdn/sub", 404),  # folders are not listed
            (b"/cdn/", 404),
        ]
        for target, status in cases:
            with self.subTest(target=target):
                request = b"GET " + target + b" HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n"
                data, _ = raw_exchange(self.port, request)
                got, _, _ = split_response(data)
                self.assertEqual(got, status)
                self.assertNotIn(SECRET, data)
        # The server is unharmed and still serves ordinary names, including UTF-8 ones.
        self.assertEqual(self.request("GET", "/cdn/donn%C3%A9es.bin")[2], b"utf8")
        self.assertEqual(self.request("GET", "http://127.0.0.1/cdn/sub/b.txt")[2], b"bee")


    def test_percent_encoded_names_reach_files_named_in_any_script(self):
        # The launcher encodes every byte of a file's UTF-8 path but the unreserved ones and
        # "/"; the server decodes each segment once and serves the file of that name, and its
        # log keeps the path as it came, so a test can see what went over the wire.
        names = [
            "Audio 567.pak", "Packs/big/exact 32MiB.pak", "a#b.bin", "50%.bin", "c++.bin",
            "why?.bin", "Z\u00fcrich/data_331.bin", "Audio/\u043a\u043b\u044e\u0447/x.bin",
            "\u30c9\u30e9\u30b4\u30f3-657.bin", "\u0645\u0644\u0641/\u0628\u064a\u0627\u0646.bin",
        ]
        for index, name in enumerate(names):
            path = os.path.join(self.content, *name.split("/"))
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(b"file %d" % index)
        for index, name in enumerate(names):
            encoded = "/cdn/" + urllib.parse.quote(name.encode("utf-8"), safe="/~")
            with self.subTest(name=name):
                status, _, body = self.request("GET", encoded)
                self.assertEqual((status, body), (200, b"file %d" % index))
                record = self.log()[-1]
                self.assertEqual((record["path"], record["endpoint"]), (encoded, "content"))
        # Unencoded, "#" and "?" end the path: the name is not found.
        self.assertEqual(self.request("GET", "/cdn/a#b.bin")[0], 404)
        self.assertEqual(self.request("GET", "/cdn/why?.bin")[0], 404)


class FaultTest(ServerTestCase):
    def test_status_fault_applies_for_its_times_then_stops(self):
        self.set_faults([{"path": "/cdn/*.bin", "status": 503, "times": 2}])
        conn = self.connect()
        results = [self.request("GET", "/cdn/a.bin", conn=conn) for _ in range(3)]
        conn.close()
        self.assertEqual([r[0] for r in results], [503, 503, 200])
        self.assertNotEqual(results[0][2], FILE_A[:len(results[0][2])])
        self.assertEqual(results[2][2], FILE_A)
        rule = json.loads(self.control("GET", "faults")[1])[0]
        self.assertEqual((rule["matched"], rule["applied"], rule["remaining"]), (3, 2, 0))
        records = self.log()
        self.assertEqual(len({r["conn"] for r in records}), 1)  # error replies keep the connection
        self.assertEqual(records[0]["fault"], {"rule": 0, "kinds": ["status"]})
        self.assertIsNone(records[2]["fault"])

    def test_reset_after_sends_that_many_body_bytes_then_a_tcp_reset(self):
        for count in (100, 0):
            with self.subTest(reset_after=count):
                self.control("POST", "reset")
                self.set_faults([{"path": "/cdn/big.bin", "reset_after": count}])
                data, reset = raw_exchange(self.port,
                                           b"GET /cdn/big.bin HTTP/1.1\r\nHost: x\r\n\r\n")
                self.assertTrue(reset)
                if data:  # the reset may overtake what was sent before it
                    status, headers, body = split_response(data)
                    self.assertEqual((status, headers["content-length"]), (200, str(len(BIG))))
                    self.assertEqual(body, BIG[:len(body)])
                    self.assertLessEqual(len(body), count)
                record = wait_until(lambda: self.log())[-1]
                self.assertEqual((record["bytes"], record["end"]), (count, "reset"))
                self.assertEqual(record["fault"]["kinds"], ["reset_after"])

    def test_reset_before_any_reply(self):
        self.set_faults([{"path": "/gate/*", "reset_after": -1}])
        data, reset = raw_exchange(self.port, b"GET /gate/get/urls HTTP/1.1\r\nHost: x\r\n\r\n")
        self.assertEqual((data, reset), (b"", True))
        record = wait_until(lambda: self.log())[-1]
        self.assertEqual((record["status"], record["end"]), (None, "reset"))

    def test_short_body_promises_the_full_length_then_closes(self):
        self.set_faults([{"path": "/cdn/a.bin", "short_body": 100}])
        conn = self.connect()
        conn.request("GET", "/cdn/a.bin", headers={"Range": "bytes=0-499"})
        resp = conn.getresponse()
        self.assertEqual((resp.status, resp.getheader("Content-Length")), (206, "500"))
        with self.assertRaises(http.client.IncompleteRead) as caught:
            resp.read()
        self.assertEqual(caught.exception.partial, FILE_A[:100])
        conn.close()
        record = self.log()[-1]
        self.assertEqual((record["bytes"], record["end"]), (100, "closed"))

    def test_wrong_bytes_flip_the_start_of_the_body(self):
        self.set_faults([{"path": "/cdn/a.bin", "wrong_bytes": 3}])
        for headers, expected in ((None, FILE_A), ({"Range": "bytes=500-599"}, FILE_A[500:600])):
            with self.subTest(range=headers):
                status, _, body = self.request("GET", "/cdn/a.bin", headers)
                self.assertEqual(len(body), len(expected))
                self.assertEqual(body[3:], expected[3:])
                self.assertEqual(bytes(b ^ 0xFF for b in body[:3]), expected[:3])

    def test_ignore_range_answers_200_with_the_whole_file(self):
        self.set_faults([{"path": "/cdn/a.bin", "ignore_range": True}])
        status, headers, body = self.request("GET", "/cdn/a.bin", {"Range": "bytes=500-599"})
        self.assertEqual((status, body), (200, FILE_A))
        self.assertNotIn("content-range", headers)

    def test_delay_holds_the_reply_and_then_answers_normally(self):
        self.set_faults([{"path": "/cdn/a.bin", "delay_ms": 30, "times": 1}])
        self.assertEqual(self.request("GET", "/cdn/a.bin")[2], FILE_A)
        self.assertEqual(self.log()[-1]["fault"], {"rule": 0, "kinds": ["delay_ms"]})

    def test_rate_delivers_an_intact_body(self):
        self.set_faults([{"path": "/cdn/a.bin", "rate": 100000}])
        self.assertEqual(self.request("GET", "/cdn/a.bin", {"Range": "bytes=10-"})[2], FILE_A[10:])

    def test_rate_keeps_most_of_a_slow_body_unsent(self):
        self.set_faults([{"path": "/cdn/big.bin", "rate": 2000}])
        sock = socket.create_connection((HOST, self.port), timeout=15)
        sock.sendall(b"GET /cdn/big.bin HTTP/1.1\r\nHost: x\r\n\r\n")
        first = sock.recv(65536)
        self.assertTrue(first.startswith(b"HTTP/1.1 200"))
        self.assertEqual(self.stats()["in_flight"]["content"], 1)
        sock.close()  # the server notices at its next throttled write
        record = wait_until(lambda: [r for r in self.log() if r["endpoint"] == "content"])[0]
        self.assertEqual(record["end"], "client_gone")
        self.assertLess(record["bytes"], len(BIG) // 2)

    def test_stall_reads_the_request_and_never_answers(self):
        # Until the client gives up, and until the server stops.
        self.set_faults([{"path": "/gate/*", "stall": True}])
        for ending in ("client_gone", "stopped"):
            with self.subTest(ending=ending):
                sock = socket.create_connection((HOST, self.port), timeout=15)
                sock.sendall(b"GET /gate/get/urls HTTP/1.1\r\nHost: x\r\n\r\n")
                sock.settimeout(0.5)
                with self.assertRaises(socket.timeout):
                    sock.recv(1)
                self.assertEqual(self.stats()["in_flight"]["all"], 1)
                if ending == "client_gone":
                    sock.close()
                    record = wait_until(lambda: self.log())[-1]
                else:
                    started = time.monotonic()
                    self.server.stop()
                    self.assertLess(time.monotonic() - started, 5.0)
                    sock.settimeout(5)
                    self.assertEqual(sock.recv(1), b"")
                    sock.close()
                    with open(self.log_path, encoding="utf-8") as f:
                        record = json.loads(f.read().splitlines()[-1])
                self.assertEqual((record["status"], record["bytes"], record["end"]),
                                 (None, 0, ending))
                self.assertEqual(record["fault"]["kinds"], ["stall"])

    def test_rules_match_by_glob_regex_method_and_range(self):
        cases = [
            ({"path": "/cdn/sub/*"}, "GET", "/cdn/sub/b.txt", None, True),
            ({"path": "/cdn/sub/*"}, "GET", "/cdn/a.bin", None, False),
            ({"path": "/cdn/*.bin"}, "GET", "/cdn/sub/x.bin", None, True),  # * spans folders
            ({"regex": r"\.txt$"}, "GET", "/cdn/sub/b.txt", None, True),
            ({"regex": r"^/gate\d/"}, "GET", "/gate/get/urls", None, False),
            ({"regex": r"^/gate\d/"}, "GET", "/gate2/get/urls", None, True),
            ({"method": "post"}, "POST", "/track/json_track", None, True),
            ({"method": "POST"}, "GET", "/cdn/a.bin", None, False),
            ({"range": r"^bytes=500-"}, "GET", "/cdn/a.bin", "bytes=500-599", True),
            ({"range": r"^bytes=500-"}, "GET", "/cdn/a.bin", "bytes=0-499", False),
            ({"range": r"."}, "GET", "/cdn/a.bin", None, False),
            ({"path": "/cdn/%2e*"}, "GET", "/cdn/%2e%2e", None, False),  # never fault a bad path
        ]
        for rule, method, path, range_header, faulted in cases:
            with self.subTest(rule=rule, path=path):
                self.set_faults([dict(rule, status=418)])
                status = self.request(method, path, {"Range": range_header} if range_header else
                                      None, b"{}" if method == "POST" else None)[0]
                self.assertEqual(status == 418, faulted)

    def test_first_active_rule_wins_and_skip_lets_early_requests_pass(self):
        self.set_faults([
            {"path": "/cdn/a.bin", "status": 500, "skip": 1, "times": 1},
            {"path": "/cdn/*", "status": 502, "times": 1},
        ])
        statuses = [self.request("GET", "/cdn/a.bin")[0] for _ in range(4)]
        self.assertEqual(statuses, [502, 500, 200, 200])

    def test_faults_also_hit_service_endpoints(self):
        self.set_faults([{"path": "/gate/get/urls", "status": 500, "times": 1},
                         {"path": "/ip", "short_body": True}])
        self.assertEqual(self.request("GET", "/gate/get/urls?key=a")[0], 500)
        self.assertEqual(self.request("GET", "/gate/get/urls?key=a")[0], 200)
        conn = self.connect()
        conn.request("GET", "/ip")
        with self.assertRaises(http.client.IncompleteRead):
            conn.getresponse().read()
        conn.close()

    def test_invalid_rule_lists_are_refused_and_the_old_rules_stay(self):
        self.set_faults([{"path": "/cdn/a.bin", "status": 503}])
        bad = [
            {"rules": 5},
            [5],
            [{"path": "/x", "stauts": 500}],
            [{"status": "500"}],
            [{"status": 99}],
            [{"status": True}],
            [{"reset_after": -2}],
            [{"short_body": -1}],
            [{"wrong_bytes": 0}],
            [{"ignore_range": "yes"}],
            [{"delay_ms": -1}],
            [{"rate": 0}],
            [{"stall": 1}],
            [{"times": 1.5}],
            [{"regex": "("}],
            [{"path": 7}],
        ]
        for rules in bad:
            with self.subTest(rules=rules):
                status, data = self.control("POST", "faults", rules)
                self.assertEqual(status, 400)
                self.assertIn("error", json.loads(data))
        status = self.request("POST", "/_control/faults", body=b"\xff not json")[0]
        self.assertEqual(status, 400)
        self.assertEqual(self.request("GET", "/cdn/a.bin")[0], 503)


class ServiceTest(ServerTestCase):
    def test_gate_reply_carries_addresses_and_options_and_map_as_text(self):
        base = f"http://127.0.0.1:{self.port}"
        for path in ("/gate/get/urls", "/gate2/get/urls", "/get/urls"):
            with self.subTest(path=path):
                status, headers, body = self.request("GET", path + "?key=WIN10_&udid=abc")
                self.assertEqual((status, headers["content-type"]), (200, "application/json"))
                reply = json.loads(body)
                self.assertEqual(reply["DlcAddr"], [base + "/cdn/", base + "/cdn2/"])
                others = json.loads(reply["Others"])
                self.assertEqual(others["PatchOption"], 1)
                self.assertEqual(others["PreDlcAddr"], [base + "/cdn/pre/"])
                self.assertEqual(json.loads(reply["CDN"])["version"], "10077_1_2")
        record = self.log()[0]
        self.assertEqual(record["params"], {"key": "WIN10_", "udid": "abc"})
        self.assertEqual(record["endpoint"], "gate")

    def test_gate_reply_is_chosen_by_key(self):
        reply = json.loads(self.request("GET", "/gate/get/urls?key=WIN10_10077_1_2&udid=u")[2])
        self.assertEqual(reply, {"DlcAddr": f"http://127.0.0.1:{self.port}/cdn-old/"})
        self.assertIn("Others", json.loads(self.request("GET", "/gate/get/urls?key=other")[2]))

    def test_pre_download_reply_wraps_the_addresses_in_text(self):
        reply = json.loads(self.request("GET", "/gate/pre_download?udid=abc")[2])
        self.assertEqual(json.loads(reply["info"][0])["pc_addr"],
                         [f"http://127.0.0.1:{self.port}/cdn/pre/"])
        # The announced CDN serves the pre-download folder of the content.
        self.assertEqual(self.request("GET", "/cdn/pre/version_map.txt")[0], 200)

    def test_descriptions_can_send_any_status_and_raw_text(self):
        self.control("POST", "config", {
            "gate": {"_status": 500, "_text": "not json {port}"},
            "gate_by_key": {"k": {"_headers": {"X-Test": "1"}, "_content_type": "text/x",
                                  "DlcAddr": 5, "Others": "not json either"}},
        })
        status, _, body = self.request("GET", "/gate/get/urls?key=z")
        self.assertEqual((status, body), (500, f"not json {self.port}".encode()))
        status, headers, body = self.request("GET", "/gate/get/urls?key=k")
        self.assertEqual((headers["x-test"], headers["content-type"]), ("1", "text/x"))
        self.assertEqual(json.loads(body), {"DlcAddr": 5, "Others": "not json either"})
        self.control("POST", "config", {})
        self.assertEqual(self.request("GET", "/gate/get/urls")[0], 404)
        self.assertEqual(self.request("GET", "/gate/pre_download")[0], 404)

    def test_tracking_post_is_logged_with_its_headers_and_body(self):
        body = json.dumps({"log_type": "mwrolepclauncher", "print_info": "\u4e2d\u6587"},
                          ensure_ascii=False).encode("utf-8")
        status, _, reply = self.request(
            "POST", "/track/json_track?token=4f19a0c7d35e9153f0a9c41d",
            {"Content-Type": "application/json; charset=UTF-8"}, body)
        self.assertEqual(status, 200)
        self.assertEqual(json.loads(reply)["code"], 0)
        self.assertEqual(self.request("GET", "/track/json_track")[0], 405)
        record = self.log()[0]
        self.assertEqual((record["method"], record["endpoint"]), ("POST", "tracking"))
        self.assertEqual(record["params"]["token"], "4f19a0c7d35e9153f0a9c41d")
        self.assertEqual(record["headers"]["Content-Type"], "application/json; charset=UTF-8")
        self.assertEqual(json.loads(record["body"])["print_info"], "\u4e2d\u6587")

    def test_post_bodies_arrive_through_expect_continue_and_chunks(self):
        payload = b'{"a":"' + b"x" * 3000 + b'"}'
        data, _ = raw_exchange(self.port, b"POST /track/json_track HTTP/1.1\r\nHost: x\r\n"
                               b"Expect: 100-continue\r\nConnection: close\r\n"
                               b"Content-Length: %d\r\n\r\n" % len(payload) + payload)
        self.assertTrue(data.startswith(b"HTTP/1.1 100"))
        self.assertIn(b"HTTP/1.1 200", data)
        data, _ = raw_exchange(self.port, b"POST /track/json_track HTTP/1.1\r\nHost: x\r\n"
                               b"Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n"
                               b"4\r\n{\"b\"\r\n5;ext=1\r\n:\"yz\"\r\n1\r\n}\r\n0\r\n\r\n")
        self.assertEqual(split_response(data)[0], 200)
        bad, _ = raw_exchange(self.port, b"POST /track/json_track HTTP/1.1\r\nHost: x\r\n"
                              b"Transfer-Encoding: chunked\r\n\r\nzz\r\n")
        self.assertEqual(split_response(bad)[0], 400)
        bodies = [r.get("body") for r in self.log()]
        self.assertEqual(bodies[:2], [payload.decode(), '{"b":"yz"}'])

    def test_attribution_query_is_logged_raw_and_decoded(self):
        query = "activity_kind=pc_starter&os_version=Windows%2010%20%26%20more&cpu_type="
        self.assertEqual(self.request("GET", "/v1/adjust?" + query)[0], 200)
        record = self.log()[0]
        self.assertEqual((record["endpoint"], record["query"]), ("attribution", query))
        self.assertEqual(record["params"]["os_version"], "Windows 10 & more")
        self.assertEqual(record["params"]["cpu_type"], "")

    def test_address_echo_answers_the_client_address_or_the_described_text(self):
        self.assertEqual(self.request("GET", "/ip")[2], b"127.0.0.1\n")
        self.control("POST", "config", {"echo": " 203.0.113.7 \r\n"})
        self.assertEqual(self.request("GET", "/ip")[2], b" 203.0.113.7 \r\n")

    def test_paths_and_routes_are_described(self):
        self.control("POST", "config", {
            "paths": {"echo": "/whoami", "tracking": "/t", "attribution": "/a"},
            "routes": {"/cdn/a.bin": {"_text": "shadowed"}, "/odd": {"list": [1, 2]}},
        })
        self.assertEqual(self.request("GET", "/whoami")[2], b"127.0.0.1\n")
        self.assertEqual(self.request("GET", "/ip")[0], 404)
        self.assertEqual(self.request("POST", "/t", body=b"{}")[0], 200)
        self.assertEqual(self.request("GET", "/a?x=1")[0], 200)
        self.assertEqual(self.request("GET", "/cdn/a.bin")[2], b"shadowed")
        self.assertEqual(json.loads(self.request("GET", "/odd")[2]), {"list": [1, 2]})
        self.assertEqual([r["endpoint"] for r in self.log()],
                         ["echo", "unknown", "tracking", "attribution", "route", "route"])

    def test_invalid_descriptions_are_refused_and_the_old_one_stays(self):
        bad = [
            [],
            {"gaet": {}},
            {"gate": 5},
            {"gate": {"_status": "200"}},
            {"gate": {"_stauts": 200}},
            {"gate": {"_headers": {"X": 1}}},
            {"routes": {"no-slash": "x"}},
            {"paths": {"echo": "ip"}},
            {"paths": {"other": "/x"}},
        ]
        for desc in bad:
            with self.subTest(desc=desc):
                status, data = self.control("POST", "config", desc)
                self.assertEqual(status, 400)
        self.assertEqual(self.request("GET", "/gate/get/urls")[0], 200)


class ControlTest(ServerTestCase):
    def test_log_holds_one_json_line_per_request_in_memory_and_on_disk(self):
        self.request("GET", "/cdn/a.bin", {"Range": "bytes=0-9", "User-Agent": "libcurl-agent/1.0"})
        self.request("GET", "/cdn/missing")
        records = self.log()
        self.assertEqual([(r["status"], r["bytes"], r["range"]) for r in records],
                         [(206, 10, "bytes=0-9"), (404, len(b"not found\n"), None)])
        first = records[0]
        self.assertEqual(first["headers"]["User-Agent"], "libcurl-agent/1.0")
        for key in ("time", "conn", "client_port", "method", "path", "query", "end"):
            self.assertIn(key, first)
        with open(self.log_path, encoding="utf-8") as f:  # written as requests end
            self.assertEqual(sorted((json.loads(line) for line in f), key=lambda r: r["seq"]),
                             records)
        newer = self.request("GET", f"/_control/log?since={first['seq']}")[2].decode()
        self.assertEqual([json.loads(line)["path"] for line in newer.splitlines()],
                         ["/cdn/missing"])

    def test_a_mark_taken_while_a_request_is_held_leaves_it_out_of_the_later_log(self):
        # The held request is logged only once its client goes, after the mark was taken.
        self.set_faults([{"path": "/gate/*", "stall": True}])
        sock = socket.create_connection((HOST, self.port), timeout=15)
        sock.sendall(b"GET /gate/get/urls HTTP/1.1\r\nHost: x\r\n\r\n")
        wait_until(lambda: self.stats()["in_flight"].get("gate") == 1)
        mark = self.stats()["last_seq"]
        self.set_faults([])
        self.request("GET", "/cdn/a.bin")
        sock.close()
        wait_until(lambda: len(self.log()) == 2)
        newer = self.request("GET", f"/_control/log?since={mark}")[2].decode()
        self.assertEqual([json.loads(line)["path"] for line in newer.splitlines()], ["/cdn/a.bin"])

    def test_control_requests_are_not_logged_and_unknown_ones_are_refused(self):
        self.assertEqual(self.control("GET", "nothing")[0], 404)
        self.assertEqual(self.control("GET", "shutdown")[0], 405)
        self.assertEqual(self.control("POST", "stats")[0], 405)
        self.stats()
        self.assertEqual(self.log(), [])

    def test_reset_clears_faults_log_and_statistics(self):
        self.set_faults([{"path": "/cdn/*", "status": 500}])
        self.request("GET", "/cdn/a.bin")
        self.assertEqual(self.control("POST", "reset")[0], 200)
        self.assertEqual(self.log(), [])
        self.assertEqual(json.loads(self.control("GET", "faults")[1]), [])
        self.assertEqual(self.stats()["requests"], {})
        self.assertEqual(self.request("GET", "/cdn/a.bin")[0], 200)
        self.assertEqual(self.request("GET", "/gate/get/urls")[0], 200)  # description kept

    def small_buffer_get(self, name, extra_header=""):
        """A client with a 4 KB receive buffer that asks for /cdn/`name` and then reads nothing."""
        sock = socket.socket()
        sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
        sock.settimeout(15)
        sock.connect((HOST, self.port))
        sock.sendall(f"GET /cdn/{name} HTTP/1.1\r\nHost: x\r\n{extra_header}\r\n".encode("ascii"))
        return sock

    def test_stop_resets_a_client_that_stopped_reading(self):
        # Bytes still unsent at the stop would hold an orderly end back for as long as the client
        # does not read; a client killed mid-transfer never does. It is reset instead, whether the
        # reply is still being written (a keep-alive connection) or was written in full and the
        # connection ended by the server ("Connection: close"), its end queued behind the bytes.
        # (A client with nothing unsent still gets an orderly end: the stall case above.)
        cases = [("being written", 8 * 1024 * 1024, ""),
                 ("written, connection ended", 256 * 1024, "Connection: close\r\n")]
        for index, (name, size, extra_header) in enumerate(cases):
            with self.subTest(name):
                if index:
                    self.start_server()
                    self.addCleanup(self.server.stop)
                with open(os.path.join(self.content, "huge.bin"), "wb") as f:
                    f.write(b"\x5a" * size)
                with self.small_buffer_get("huge.bin", extra_header) as sock:
                    first = sock.recv(1024)
                    if extra_header:
                        wait_until(lambda: self.stats()["in_flight"].get("content", 0) == 0)
                    else:
                        self.assertEqual(self.stats()["in_flight"]["content"], 1)
                    self.server.stop()
                    rest, reset = read_to_end(sock)
                received = len(first) + len(rest)
                self.assertTrue(reset, f"an orderly end after {received} bytes")
                self.assertLess(received, size)

    def test_a_slow_client_still_reading_gets_the_whole_reply_after_the_end(self):
        # The end of a reply the server has finished waits for the client to take the bytes
        # before it; a client taking them slowly is not reset for the time that takes, only once
        # it takes nothing for the idle time (shortened here).
        size = 256 * 1024
        with open(os.path.join(self.content, "huge.bin"), "wb") as f:
            f.write(b"\x5a" * size)
        idle_timeout = devserver.IDLE_TIMEOUT_S
        devserver.IDLE_TIMEOUT_S = 0.5
        self.addCleanup(setattr, devserver, "IDLE_TIMEOUT_S", idle_timeout)
        with self.small_buffer_get("huge.bin", "Connection: close\r\n") as sock:
            wait_until(lambda: self.stats()["in_flight"].get("content", 0) == 0)
            received = bytearray()
            reading_until = time.monotonic() + 2.0  # four idle times
            while time.monotonic() < reading_until:
                received += sock.recv(2048)
                time.sleep(0.05)
            rest, reset = read_to_end(sock)
        self.assertFalse(reset)
        self.assertEqual(len(split_response(bytes(received) + rest)[2]), size)

    def test_stop_ends_every_connection_in_a_way_the_client_sees_without_reading(self):
        # A reply that lies whole in a client's full receive buffer leaves nothing unsent, but no
        # room for the end either: the end would wait, unseen, for as long as the client does not
        # read. Replies of lengths around what a 4 KB buffer holds (the kernel decides how much
        # that is) are left unread; at the stop each client must see its connection end, in
        # order where the end fits, by a reset where it does not.
        with self.small_buffer_get("big.bin") as probe:
            held = wait_until_steady(lambda: queued_bytes(probe))
        head = raw_exchange(self.port, b"HEAD /cdn/a.bin HTTP/1.1\r\nHost: x\r\n"
                            b"Connection: close\r\n\r\n")[0]
        around = held - len(head)
        clients = []
        for body in range(around - 24, around + 25):
            with open(os.path.join(self.content, f"fill{body}.bin"), "wb") as f:
                f.write(b"\x5a" * body)
            clients.append((body, self.small_buffer_get(f"fill{body}.bin")))
        for _, sock in clients:  # every buffer as full as it gets
            wait_until_steady(lambda: queued_bytes(sock))
        self.server.stop()
        ended_states = {7, 8}  # CLOSE (reset), CLOSE_WAIT (orderly end received)
        for body, sock in clients:
            with self.subTest(body=body):
                wait_until(lambda: tcp_state(sock) in ended_states, timeout=5)
            sock.close()

    def test_peak_of_concurrent_transfers_and_stop_with_replies_pending(self):
        self.set_faults([{"path": "/cdn/*", "delay_ms": 60000}])
        outcomes = []

        def fetch(path):
            try:
                outcomes.append(self.request("GET", path)[0])
            except (OSError, http.client.HTTPException) as e:
                outcomes.append(type(e).__name__)

        threads = [threading.Thread(target=fetch, args=(f"/cdn/{name}",))
                   for name in ("a.bin", "big.bin", "sub/b.txt", "a.bin", "a.bin", "empty.bin")]
        for t in threads:
            t.start()
        wait_until(lambda: self.stats()["in_flight"].get("content") == 6)
        stats = self.stats()
        self.assertEqual(stats["max_in_flight"]["content"], 6)
        self.assertEqual(stats["max_in_flight"]["/cdn"], 6)
        self.server.stop()  # must not wait for the minute-long delays
        for t in threads:
            t.join(15)
            self.assertFalse(t.is_alive())
        self.assertEqual(len(outcomes), 6)
        self.assertNotIn(200, outcomes)
        final = self.server.state.stats_json()
        self.assertEqual(final["in_flight"]["content"], 0)
        with open(self.log_path, encoding="utf-8") as f:
            self.assertEqual({json.loads(line)["end"] for line in f}, {"stopped"})


class ShutdownTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.content = make_content(self.tmp.name)
        self.procs = []

    def tearDown(self):
        for proc in self.procs:
            if proc.poll() is None:
                proc.kill()
                proc.wait()
            for stream in (proc.stdin, proc.stdout, proc.stderr):
                if stream:
                    stream.close()
        self.tmp.cleanup()

    def write_json(self, name, value):
        path = os.path.join(self.tmp.name, name)
        with open(path, "w", encoding="utf-8") as f:
            f.write(value if isinstance(value, str) else json.dumps(value))
        return path

    def launch(self, *args):
        proc = subprocess.Popen([sys.executable, SERVER_SCRIPT, "--content", self.content, *args],
                                stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE)
        self.procs.append(proc)
        line = proc.stdout.readline().decode()
        self.assertRegex(line, r"^PORT \d+\n$")
        return proc, int(line.split()[1])

    def get(self, port, path, method="GET"):
        conn = http.client.HTTPConnection(HOST, port, timeout=15)
        try:
            conn.request(method, path)
            resp = conn.getresponse()
            return resp.status, resp.read()
        finally:
            conn.close()

    def test_command_line_serves_logs_and_stops_cleanly_on_sigterm(self):
        config = self.write_json("service.json", DESCRIPTION)
        faults = self.write_json("faults.json", {"rules": [{"path": "/cdn/sub/*", "status": 502}]})
        log = os.path.join(self.tmp.name, "requests.jsonl")
        port_file = os.path.join(self.tmp.name, "port")
        proc, port = self.launch("--config", config, "--faults", faults, "--log", log,
                                 "--port-file", port_file, "--port", "0")
        with open(port_file) as f:
            self.assertEqual(int(f.read()), port)
        self.assertEqual(self.get(port, "/cdn/a.bin"), (200, FILE_A))
        self.assertEqual(self.get(port, "/cdn/sub/b.txt")[0], 502)
        self.assertIn(f"127.0.0.1:{port}/cdn/".encode(), self.get(port, "/gate/get/urls")[1])
        idle = http.client.HTTPConnection(HOST, port, timeout=15)  # keeps its connection open
        idle.request("GET", "/cdn/pre/version_map.txt")
        self.assertEqual(idle.getresponse().read(), b'{"version":"10077_2_0","list":{}}')
        proc.send_signal(signal.SIGTERM)
        self.assertEqual(proc.wait(timeout=20), 0)
        self.assertEqual(idle.sock.recv(1), b"")
        idle.close()
        with open(log, encoding="utf-8") as f:
            records = sorted((json.loads(line) for line in f), key=lambda r: r["seq"])
        self.assertEqual([(r["path"], r["status"]) for r in records],
                         [("/cdn/a.bin", 200), ("/cdn/sub/b.txt", 502), ("/gate/get/urls", 200),
                          ("/cdn/pre/version_map.txt", 200)])
        with self.assertRaises(ConnectionRefusedError):
            socket.create_connection((HOST, port), timeout=5).close()

    def test_control_request_and_closed_stdin_stop_the_process(self):
        proc, port = self.launch()
        self.assertEqual(self.get(port, "/_control/shutdown", "POST"), (200, b"stopping\n"))
        self.assertEqual(proc.wait(timeout=20), 0)
        proc, port = self.launch("--stop-on-stdin-eof")
        self.assertEqual(self.get(port, "/cdn/sub/b.txt"), (200, b"bee"))
        proc.stdin.close()
        self.assertEqual(proc.wait(timeout=20), 0)

    def test_unusable_configuration_stops_before_serving(self):
        cases = [
            ("--config", "service.json", "{not json"),
            ("--config", "service.json", '{"gate": 5}'),
            ("--faults", "faults.json", '[{"status": "x"}]'),
            ("--config", "missing.json", None),
            ("--content", "no-such-folder", None),
        ]
        for option, name, text in cases:
            with self.subTest(option=option, text=text):
                path = self.write_json(name, text) if text is not None else \
                    os.path.join(self.tmp.name, name)
                result = subprocess.run([sys.executable, SERVER_SCRIPT, option, path],
                                        capture_output=True, timeout=20)
                self.assertEqual(result.returncode, 2)
                self.assertEqual(result.stdout, b"")
                self.assertIn(b"devserver:", result.stderr)


if __name__ == "__main__":
    unittest.main()
