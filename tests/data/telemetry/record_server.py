#!/usr/bin/env python3
"""Local HTTPS server for the telemetry tests: records every request it receives.

    record_server.py DIR [--cert-ip IP]

Makes a key and a self-signed certificate for IP (default 127.0.0.1) in DIR with openssl
(DIR/cert.pem is the CA file a client trusts), listens on 127.0.0.1 only, HTTPS on one free
port and plain HTTP on another, and writes "HTTPS_PORT HTTP_PORT" to DIR/ports. Each request
is recorded, before it is answered, as DIR/request-N/{scheme,method,path,headers,body,body_is_json}
(headers one "Name: value" line each, in the order received).

POST routes: /v1/telemetry/ answers 200 with a JSON body; /redirect-to-http answers 307 to
/v1/telemetry/ on the plain port; /redirect-to-https answers 307 to /v1/telemetry/ on the
HTTPS port. Stops by itself when DIR/stop appears, and after 120 seconds in any case.
"""
import argparse
import http.server
import json
import os
import ssl
import subprocess
import threading
import time

LIFETIME_SECONDS = 120


def make_certificate(directory, ip):
    subprocess.run(
        ["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
         "-nodes", "-days", "1", "-subj", "/CN=telemetry test server",
         "-addext", f"subjectAltName=IP:{ip}",
         "-keyout", os.path.join(directory, "key.pem"), "-out", os.path.join(directory, "cert.pem")],
        check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


class Recorder:
    def __init__(self, directory):
        self.directory = directory
        self.count = 0
        self.lock = threading.Lock()

    def record(self, scheme, handler, body):
        with self.lock:
            index = self.count
            self.count += 1
        staging = os.path.join(self.directory, f".staging-{index}")
        os.mkdir(staging)
        try:
            parsed = json.loads(body.decode("utf-8"))
            is_json = isinstance(parsed, list)
        except (UnicodeDecodeError, ValueError):
            is_json = False
        files = {
            "scheme": scheme.encode(),
            "method": handler.command.encode(),
            "path": handler.path.encode(),
            "headers": "".join(f"{k}: {v}\n" for k, v in handler.headers.items()).encode(),
            "body": body,
            "body_is_json": b"1" if is_json else b"0",
        }
        for name, data in files.items():
            with open(os.path.join(staging, name), "wb") as f:
                f.write(data)
        os.rename(staging, os.path.join(self.directory, f"request-{index}"))


def handler_class(scheme, recorder, ports):
    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"  # answers "Expect: 100-continue" at once

        def do_POST(self):
            length = int(self.headers.get("Content-Length", "0"))
            body = self.rfile.read(length)
            recorder.record(scheme, self, body)
            if self.path == "/redirect-to-http":
                self.answer(307, b"", f"http://127.0.0.1:{ports['http']}/v1/telemetry/")
            elif self.path == "/redirect-to-https":
                self.answer(307, b"", f"https://127.0.0.1:{ports['https']}/v1/telemetry/")
            else:
                self.answer(200, b'{"accepted": true}')

        do_GET = do_POST

        def answer(self, status, body, location=None):
            self.send_response(status)
            if location:
                self.send_header("Location", location)
            self.send_header("Content-Type", "application/json")
            self.send_header("Content-Length", str(len(body)))
            self.send_header("Connection", "close")
            self.end_headers()
            self.wfile.write(body)
            self.close_connection = True

        def log_message(self, *args):
            pass

    return Handler


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("directory")
    parser.add_argument("--cert-ip", default="127.0.0.1")
    args = parser.parse_args()
    make_certificate(args.directory, args.cert_ip)

    recorder = Recorder(args.directory)
    ports = {}
    https = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler_class("https", recorder, ports))
    plain = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler_class("http", recorder, ports))
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(os.path.join(args.directory, "cert.pem"),
                            os.path.join(args.directory, "key.pem"))
    https.socket = context.wrap_socket(https.socket, server_side=True)
    ports["https"] = https.server_address[1]
    ports["http"] = plain.server_address[1]

    for server in (https, plain):
        server.daemon_threads = True
        threading.Thread(target=server.serve_forever, kwargs={"poll_interval": 0.05}, daemon=True).start()
    staging = os.path.join(args.directory, ".ports")
    with open(staging, "w") as f:
        f.write(f"{ports['https']} {ports['http']}\n")
    os.rename(staging, os.path.join(args.directory, "ports"))

    deadline = time.monotonic() + LIFETIME_SECONDS
    stop_file = os.path.join(args.directory, "stop")
    while time.monotonic() < deadline and not os.path.exists(stop_file):
        time.sleep(0.05)
    for server in (https, plain):
        server.shutdown()
        server.server_close()


if __name__ == "__main__":
    main()
