#!/usr/bin/env python3
# A stand-in for the maker's backend on 127.0.0.1: every request is answered with the server
# configuration of this folder: Grid2.json, or Grid2-child.json for requests that say the app is in
# child mode ("cm=1"), as the maker's server decides which ads a child may see. Gives its host:port
# on the descriptor --port-fd N once it listens, then serves until stopped.
import http.server, os, sys, urllib.parse

if sys.argv[1:] in (["-h"], ["--help"]):
    print("usage: scripts/ads/backend.py --port-fd N")
    print("Serves scripts/ads/Grid2.json (Grid2-child.json to child mode) on a free port of 127.0.0.1,")
    print("whose host:port it writes on the open descriptor N, then closes it; scripts/ads/run starts it.")
    sys.exit(0)
if len(sys.argv) != 3 or sys.argv[1] != "--port-fd" or not sys.argv[2].isdigit():
    print("backend.py: takes --port-fd N (try --help)", file=sys.stderr)
    sys.exit(2)
PORT_FD = int(sys.argv[2])

HERE = os.path.dirname(os.path.abspath(__file__))
GRID = open(os.path.join(HERE, "Grid2.json"), "rb").read()
CHILD_GRID = open(os.path.join(HERE, "Grid2-child.json"), "rb").read()

class Handler(http.server.BaseHTTPRequestHandler):
    def answer(self):
        query = urllib.parse.parse_qs(urllib.parse.urlsplit(self.path).query)
        body = CHILD_GRID if query.get("cm") == ["1"] else GRID
        self.send_response(200)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)
    def do_GET(self):
        self.answer()
    def do_POST(self):
        self.rfile.read(int(self.headers.get("Content-Length") or 0))
        self.answer()
    def log_message(self, *args):
        pass

server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
with os.fdopen(PORT_FD, "w") as f:
    f.write("127.0.0.1:%d\n" % server.server_address[1])
try:
    server.serve_forever()
except KeyboardInterrupt:
    pass
