#!/usr/bin/env python3
"""A small local Plumo backend for plumo_demo: answers the publisher configuration request with a
JSON file and every other request (events, pings, clicks) with an empty answer, printing each one.

    app/tools/plumo_demo/peer.py [--port 8790] [--config app/tools/plumo_demo/publisher.json]
"""
import argparse
import http.server
import json
import pathlib


def main():
    here = pathlib.Path(__file__).resolve().parent
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, default=8790)
    parser.add_argument("--config", default=str(here / "publisher.json"))
    args = parser.parse_args()
    config = pathlib.Path(args.config).read_bytes()
    json.loads(config)  # refuse a broken file at once

    class Handler(http.server.BaseHTTPRequestHandler):
        def answer(self):
            length = int(self.headers.get("Content-Length") or 0)
            body = self.rfile.read(length) if length else b""
            path = self.path.split("?", 1)[0]
            print(f"{self.command} {path} {body[:200].decode(errors='replace')}", flush=True)
            data = config if path == "/rest/publisher/v2/devices/" else b"{}"
            self.send_response(200)
            self.send_header("Content-Type", "application/json")
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            self.wfile.write(data)

        do_GET = answer
        do_POST = answer

        def log_message(self, *args):
            pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", args.port), Handler)
    print(f"serving on http://127.0.0.1:{args.port}", flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
