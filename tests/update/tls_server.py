#!/usr/bin/env python3
"""Two throwaway HTTPS servers on 127.0.0.1 for the certificate test.

Makes two certificate authorities with openssl, a "localhost" certificate from
each, and serves a small JSON reply on two ports: the first with the
certificate of the authority written to WORK/trusted-ca.pem, the second with
the other one's. Writes "PORT1 PORT2" to WORK/ports once both listen. Stops on
GET /shutdown or after --lifetime seconds.
"""
import argparse
import http.server
import os
import ssl
import subprocess
import sys
import threading


def run(*args, cwd):
    subprocess.run(args, cwd=cwd, check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)


def make_authority(work, name):
    run("openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
        "-keyout", f"{name}-ca.key", "-out", f"{name}-ca.pem", "-subj", f"/CN=Tarnvale test {name}",
        "-addext", "basicConstraints=critical,CA:TRUE",
        "-addext", "keyUsage=critical,keyCertSign,cRLSign", cwd=work)


def make_server_certificate(work, name):
    with open(os.path.join(work, "server.ext"), "w") as f:
        f.write("subjectAltName=DNS:localhost\nbasicConstraints=CA:FALSE\n"
                "keyUsage=critical,digitalSignature,keyEncipherment\n"
                "extendedKeyUsage=serverAuth\n")
    run("openssl", "req", "-newkey", "rsa:2048", "-nodes", "-keyout", f"{name}-server.key",
        "-out", f"{name}-server.csr", "-subj", "/CN=localhost", cwd=work)
    run("openssl", "x509", "-req", "-in", f"{name}-server.csr", "-CA", f"{name}-ca.pem",
        "-CAkey", f"{name}-ca.key", "-CAcreateserial", "-days", "2", "-out",
        f"{name}-server.pem", "-extfile", "server.ext", cwd=work)


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def do_GET(self):
        body = b'{"ok":true}'
        self.send_response(200)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)
        if self.path == "/shutdown":
            threading.Thread(target=stop_all, daemon=True).start()

    do_POST = do_GET

    def log_message(self, *args):
        pass


servers = []


def stop_all():
    for server in servers:
        server.shutdown()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("work")
    parser.add_argument("--lifetime", type=float, default=120.0)
    args = parser.parse_args()
    for name in ("trusted", "other"):
        make_authority(args.work, name)
        make_server_certificate(args.work, name)
    for name in ("trusted", "other"):
        server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(os.path.join(args.work, f"{name}-server.pem"),
                                os.path.join(args.work, f"{name}-server.key"))
        server.socket = context.wrap_socket(server.socket, server_side=True)
        servers.append(server)
    os.replace(os.path.join(args.work, "trusted-ca.pem"),
               os.path.join(args.work, "ca.pem"))
    tmp = os.path.join(args.work, "ports.tmp")
    with open(tmp, "w") as f:
        f.write(" ".join(str(s.server_address[1]) for s in servers) + "\n")
    os.replace(tmp, os.path.join(args.work, "ports"))
    threads = [threading.Thread(target=s.serve_forever, daemon=True) for s in servers]
    for t in threads:
        t.start()
    threading.Timer(args.lifetime, stop_all).start()
    for t in threads:
        t.join()
    os._exit(0)


if __name__ == "__main__":
    sys.exit(main())
