#!/usr/bin/env python3
"""A local HTTP server for the tests: records each request and answers what the test queued.

Started by the test fixture; binds 127.0.0.1 at a free port and prints that port on its first line.
Control (on the same server):
  POST /__queue  form: kind=reply&status=N&body=HEX | kind=stall&seconds=N | kind=cutoff&body=HEX&length=N
                       | kind=large&size=N | kind=redirect&location=HEX
  GET  /__requests     the recorded requests, one record per block of lines:
                       "request" METHOD HEX(path), "header" HEX(name) HEX(value) ..., "body" HEX(raw),
                       "form" HEX(name) HEX(value) ..., "end"
  POST /__clear        forgets requests and queued answers
With nothing queued a request gets 200 and an empty body.
"""
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

lock = threading.Lock()
queue = []
records = []


def hexed(data):
    if isinstance(data, str):
        data = data.encode("utf-8", "surrogateescape")
    return data.hex() or "-"


def unhexed(text):
    return b"" if text in ("", "-") else bytes.fromhex(text)


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def read_body(self):
        length = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(length) if length else b""

    def answer(self, status, body, content_type="text/xml"):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def control(self, body):
        if self.path == "/__queue":
            form = urllib.parse.parse_qs(body.decode("latin-1"), keep_blank_values=True)
            item = {k: v[0] for k, v in form.items()}
            with lock:
                queue.append(item)
            self.answer(200, b"ok", "text/plain")
        elif self.path == "/__requests":
            lines = []
            with lock:
                for record in records:
                    lines.append("request %s %s" % (record["method"], hexed(record["path"])))
                    for name, value in record["headers"]:
                        lines.append("header %s %s" % (hexed(name), hexed(value)))
                    lines.append("body %s" % hexed(record["body"]))
                    for name, value in record["form"]:
                        lines.append("form %s %s" % (hexed(name), hexed(value)))
                    lines.append("end")
            self.answer(200, ("\n".join(lines) + "\n").encode(), "text/plain")
        elif self.path == "/__clear":
            with lock:
                queue.clear()
                records.clear()
            self.answer(200, b"ok", "text/plain")
        else:
            self.answer(404, b"", "text/plain")

    def serve(self, method):
        body = self.read_body() if method == "POST" else b""
        if self.path.startswith("/__"):
            self.control(body)
            return
        form = []
        if method == "POST" and b"=" in body:
            form = urllib.parse.parse_qsl(body.decode("latin-1"), keep_blank_values=True)
            form = [(n.encode("latin-1"), v.encode("latin-1")) for n, v in form]
        with lock:
            records.append({"method": method, "path": self.path, "headers": list(self.headers.items()),
                            "body": body, "form": form})
            item = queue.pop(0) if queue else {"kind": "reply"}
        kind = item.get("kind", "reply")
        if kind == "stall":
            time.sleep(float(item.get("seconds", "5")))
            self.close_connection = True
        elif kind == "cutoff":
            data = unhexed(item.get("body", ""))
            self.send_response(200)
            self.send_header("Content-Length", item.get("length", str(len(data) + 1000)))
            self.end_headers()
            self.wfile.write(data)
            self.wfile.flush()
            self.close_connection = True
        elif kind == "large":
            size = int(item.get("size", "1048576"))
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            self.send_header("Content-Length", str(size))
            self.end_headers()
            chunk = bytes((i * 7 + 3) % 251 for i in range(65536))
            left = size
            while left > 0:
                part = chunk[: min(left, len(chunk))]
                self.wfile.write(part)
                left -= len(part)
        elif kind == "redirect":
            self.send_response(302)
            self.send_header("Location", unhexed(item.get("location", "")).decode("latin-1"))
            self.send_header("Content-Length", "0")
            self.end_headers()
        else:
            self.answer(int(item.get("status", "200")), unhexed(item.get("body", "")))

    def do_GET(self):
        self.serve("GET")

    def do_POST(self):
        self.serve("POST")


class Server(ThreadingHTTPServer):
    def handle_error(self, request, client_address):
        pass  # a client that hangs up early is part of the tests


def main():
    server = Server(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    print(server.server_address[1], flush=True)
    # The fixture closes our standard input when it is done; stop then, whatever happens.
    threading.Thread(target=lambda: (sys.stdin.read(), server.shutdown()), daemon=True).start()
    server.serve_forever()


if __name__ == "__main__":
    main()
