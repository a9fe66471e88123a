#!/usr/bin/env python3
"""A small local Plumo backend for plumo_demo: answers the publisher configuration request with a
JSON file and every other request (events, pings, clicks) with an empty answer, printing each one;
with --media it also serves the files of a media folder (videos, creatives, icons) by name over https
on the next port, with the self-signed certificate make_media.sh put there. --stall-at PERCENT sends
only that share of each video and then holds the connection without a byte more (a stalled stream);
--no-claim-secret leaves "claimSecret" out of the configuration, as a backend without claim keys does.
--hostile KIND answers as a hostile peer would: deep-json nests 100,000 arrays in the configuration
(200 KB), trickle-video sends each video one byte every half second, zeros-video answers each video
with 5 GB of zeros.

    app/tools/plumo_demo/peer.py [--port 8790] [--config app/tools/plumo_demo/publisher.json]
                                 [--media DIR] [--stall-at PERCENT] [--no-claim-secret]
                                 [--hostile deep-json|trickle-video|zeros-video]
"""
import argparse
import http.server
import json
import pathlib
import ssl
import sys
import threading
import time


def port_number(text):
    if not text.isdigit() or not 1 <= int(text) <= 65534:
        raise argparse.ArgumentTypeError("must be a number from 1 to 65534 (the media take the next port)")
    return int(text)


def fail(why):
    print(f"peer.py: {why}", file=sys.stderr)
    sys.exit(1)


def main():
    here = pathlib.Path(__file__).resolve().parent
    parser = argparse.ArgumentParser(prog="app/tools/plumo_demo/peer.py",
                                     description="A small local Plumo backend for plumo_demo.")
    parser.add_argument("--port", type=port_number, default=8790, help="the port on 127.0.0.1 (default 8790)")
    parser.add_argument("--config", default=str(here / "publisher.json"),
                        help="the publisher configuration to answer with (default publisher.json here)")
    parser.add_argument("--media", default=None,
                        help="a folder make_media.sh filled, served over https on the next port")
    parser.add_argument("--stall-at", type=int, default=None, metavar="PERCENT",
                        help="stop sending the video at this share of its bytes (the player stalls)")
    parser.add_argument("--no-claim-secret", action="store_true",
                        help="answer with a configuration that carries no claimSecret")
    parser.add_argument("--hostile", choices=["deep-json", "trickle-video", "zeros-video"], default=None,
                        help="answer as a hostile peer would (see the description)")
    args = parser.parse_args()
    media = pathlib.Path(args.media).resolve() if args.media else None
    types = {".mp4": "video/mp4", ".jpg": "image/jpeg", ".png": "image/png"}
    try:
        config = pathlib.Path(args.config).read_bytes()
    except OSError as error:
        fail(f"cannot read {args.config}: {error.strerror}")
    try:
        parsed = json.loads(config)  # refuse a broken file at once
    except ValueError as error:
        fail(f"{args.config} is no JSON: {error}")
    if media:
        for name in ("peer.crt", "peer.key"):
            if not (media / name).is_file():
                fail(f"cannot read {media / name}: no such file (make_media.sh {args.media} makes it)")
    media_port = args.port + 1
    if args.no_claim_secret:
        parsed.pop("claimSecret", None)
        config = json.dumps(parsed).encode()
    if media:
        # The SDK plays and shows only http and https addresses and moves http to https: the media
        # folder's files go out as https addresses of this peer's second port.
        for entry in parsed.get("installedAdvertisers", []) + parsed.get("advertisers", []):
            video = entry.get("videoPrequalConfig") or {}
            icons = (entry.get("assets") or {}).get("iconUrl") or {}
            for table, key in [(video, "videoUrl"), (video, "creativeUrl")] + [(icons, k) for k in icons]:
                name = str(table.get(key, "")).rsplit("/", 1)[-1]
                if name and (media / name).is_file():
                    table[key] = f"https://127.0.0.1:{media_port}/{name}"
        config = json.dumps(parsed).encode()

    if args.hostile == "deep-json":
        config = config.rstrip()[:-1] + b',"x":' + b"[" * 100000 + b"]" * 100000 + b"}"

    class Handler(http.server.BaseHTTPRequestHandler):
        def answer(self):
            length = int(self.headers.get("Content-Length") or 0)
            body = self.rfile.read(length) if length else b""
            path = self.path.split("?", 1)[0]
            print(f"{self.command} {path} {body[:200].decode(errors='replace')}", flush=True)
            kind = "application/json"
            data = config if path == "/rest/publisher/v2/devices/" else b"{}"
            # Only plain file names of media inside the media folder are served.
            name = path.lstrip("/")
            served = media and name and "/" not in name and not name.startswith(".")
            if served and (media / name).suffix in types and (media / name).is_file():
                data = (media / name).read_bytes()
                kind = types.get((media / name).suffix, "application/octet-stream")
            if kind.startswith("video/") and args.hostile in ("trickle-video", "zeros-video"):
                self.hostile_video(kind)
                return
            # A player reads a video in parts: one range "bytes=FIRST-[LAST]" is answered with that part.
            status, total = 200, len(data)
            wanted = self.headers.get("Range", "")
            if kind.startswith("video/") and wanted.startswith("bytes=") and "," not in wanted:
                first, _, last = wanted[6:].partition("-")
                if first.isdigit() and int(first) < total:
                    end = min(int(last), total - 1) if last.isdigit() else total - 1
                    status, data = 206, data[int(first):end + 1]
            self.send_response(status)
            self.send_header("Content-Type", kind)
            self.send_header("Content-Length", str(len(data)))
            if status == 206:
                self.send_header("Content-Range", f"bytes {int(first)}-{int(first) + len(data) - 1}/{total}")
                self.send_header("Accept-Ranges", "bytes")
            self.end_headers()
            if kind.startswith("video/") and args.stall_at is not None:
                # Bytes past the stall point never come: the player's progress stands still.
                offset = int(first) if status == 206 else 0
                cut = max(0, total * args.stall_at // 100 - offset)
                self.wfile.write(data[:cut])
                self.wfile.flush()
                if cut < len(data):
                    time.sleep(20)
                return
            self.wfile.write(data)

        def hostile_video(self, kind):
            self.send_response(200)
            self.send_header("Content-Type", kind)
            try:
                if args.hostile == "zeros-video":
                    size = 5 << 30
                    self.send_header("Content-Length", str(size))
                    self.end_headers()
                    zeros = bytes(1 << 20)
                    for _ in range(size >> 20):
                        self.wfile.write(zeros)
                else:
                    self.end_headers()
                    while True:  # until the player hangs up
                        self.wfile.write(b"\0")
                        self.wfile.flush()
                        time.sleep(0.5)
            except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
                pass

        do_GET = answer
        do_POST = answer

        def log_message(self, *args):
            pass

    try:
        server = http.server.ThreadingHTTPServer(("127.0.0.1", args.port), Handler)
        if media:
            tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            tls.load_cert_chain(media / "peer.crt", media / "peer.key")
            secure = http.server.ThreadingHTTPServer(("127.0.0.1", media_port), Handler)
    except (OSError, ssl.SSLError) as error:
        fail(f"cannot serve on 127.0.0.1:{args.port}{' and the next port' if media else ''}: "
             f"{error.strerror or error}")
    if media:
        secure.socket = tls.wrap_socket(secure.socket, server_side=True)
        threading.Thread(target=secure.serve_forever, daemon=True).start()
        print(f"serving media on https://127.0.0.1:{media_port}", flush=True)
    print(f"serving on http://127.0.0.1:{args.port}", flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
