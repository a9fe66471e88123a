"""What the local stand-ins for the maker's backend share: a request handler that notes each request
(on standard output and in the --log file) and answers with a body, and the command line that
serves it on 127.0.0.1 (--port, 0 for any free one; --port-fd N receives host:port once it listens)."""
import argparse
import os
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer


class NotingHandler(BaseHTTPRequestHandler):
    log_file = None

    # The app hangs up on answers it no longer needs (a cancelled picture, a run that ends): that is
    # no error of the backend's, and no traceback.
    def handle(self):
        try:
            super().handle()
        except (BrokenPipeError, ConnectionResetError):
            self.close_connection = True

    def finish(self):
        try:
            super().finish()
        except (BrokenPipeError, ConnectionResetError):
            pass

    def log_message(self, fmt, *args):
        pass

    def note(self, line):
        print(line, flush=True)
        if self.log_file:
            with open(self.log_file, "a") as f:
                f.write(line + "\n")

    def send(self, status, body, content_type="text/plain", headers=None):
        data = body.encode() if isinstance(body, str) else body
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(data)))
        for k, v in (headers or {}).items():
            self.send_header(k, v)
        self.end_headers()
        self.wfile.write(data)

    def do_POST(self):
        # The grid request posts its parameters; the answer is the same.
        length = int(self.headers.get("Content-Length") or 0)
        if length:
            self.rfile.read(length)
        self.do_GET()


def give_port(fd, host):
    """Writes host:port on the descriptor fd, a line, and closes it: whoever reads it until it closes
    (the demos) learns where this backend listens from the backend itself, through no file."""
    with os.fdopen(fd, "w") as f:
        f.write(host + "\n")


def serve(handler, description, name, media=False):
    """Parses the command line and serves until Ctrl-C or SIGTERM; with media, --media DIR names
    the folder the handler serves files from (its `media`)."""
    parser = argparse.ArgumentParser(description=description, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--port-fd", type=int)
    parser.add_argument("--log")
    if media:
        parser.add_argument("--media", default=".")
    args = parser.parse_args()
    handler.log_file = args.log
    if media:
        handler.media = args.media
    server = ThreadingHTTPServer(("127.0.0.1", args.port), handler)
    host = "127.0.0.1:%d" % server.server_address[1]
    if args.port_fd is not None:
        give_port(args.port_fd, host)
    print(name + " on http://" + host, flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0
