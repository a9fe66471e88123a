#!/usr/bin/env python3
"""A small local Plumo backend for plumo_demo: answers the publisher configuration request with a
JSON file, serves the files of a media folder (videos, creatives, icons) by name, and answers every
other request (events, pings, clicks) with an empty answer, printing each one.

    app/tools/plumo_demo/peer.py [--port 8790] [--config app/tools/plumo_demo/publisher.json]
                                 [--media DIR]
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
    parser.add_argument("--media", default=None)
    args = parser.parse_args()
    media = pathlib.Path(args.media).resolve() if args.media else None
    types = {".mp4": "video/mp4", ".jpg": "image/jpeg", ".png": "image/png"}
    config = pathlib.Path(args.config).read_bytes()
    parsed = json.loads(config)  # refuse a broken file at once
    if media:
        # The SDK moves video, creative and icon addresses to https, which this peer does not speak: those of
        # the media folder go out as file addresses instead.
        for entry in parsed.get("installedAdvertisers", []) + parsed.get("advertisers", []):
            video = entry.get("videoPrequalConfig") or {}
            icons = (entry.get("assets") or {}).get("iconUrl") or {}
            for table, key in [(video, "videoUrl"), (video, "creativeUrl")] + [(icons, k) for k in icons]:
                name = str(table.get(key, "")).rsplit("/", 1)[-1]
                if name and (media / name).is_file():
                    table[key] = (media / name).as_uri()
        config = json.dumps(parsed).encode()

    class Handler(http.server.BaseHTTPRequestHandler):
        def answer(self):
            length = int(self.headers.get("Content-Length") or 0)
            body = self.rfile.read(length) if length else b""
            path = self.path.split("?", 1)[0]
            print(f"{self.command} {path} {body[:200].decode(errors='replace')}", flush=True)
            kind = "application/json"
            data = config if path == "/rest/publisher/v2/devices/" else b"{}"
            # Only plain file names inside the media folder are served.
            name = path.lstrip("/")
            if media and name and "/" not in name and not name.startswith(".") and (media / name).is_file():
                data = (media / name).read_bytes()
                kind = types.get((media / name).suffix, "application/octet-stream")
            self.send_response(200)
            self.send_header("Content-Type", kind)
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
