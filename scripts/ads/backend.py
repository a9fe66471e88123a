#!/usr/bin/env python3
# A stand-in for the maker's backend on 127.0.0.1: every request is answered with the server
# configuration of this folder (Grid2.json). Prints its port, then serves until stopped.
import http.server, os, sys

GRID = open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "Grid2.json"), "rb").read()

class Handler(http.server.BaseHTTPRequestHandler):
    def answer(self):
        self.send_response(200)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(GRID)))
        self.end_headers()
        self.wfile.write(GRID)
    def do_GET(self):
        self.answer()
    def do_POST(self):
        self.rfile.read(int(self.headers.get("Content-Length") or 0))
        self.answer()
    def log_message(self, *args):
        pass

server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
print(server.server_address[1], flush=True)
server.serve_forever()
