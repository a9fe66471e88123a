#!/usr/bin/env python3
"""A local stand-in for the maker's backend, for trying native promotion by hand.

It answers the grid request with a grid whose promo container ("pc") holds an automatic news
("nC", one creative) and a grid news ("gC", three creatives with grid-button images, the third a
panorama), serves the creative pictures it draws itself (PNG), takes the impression and click
trackers and prints one line per request ("track impression creative=grid-2"), also into --log
FILE. It listens on 127.0.0.1 at --port (0: any free port) and gives its host:port on the
descriptor --port-fd N when given. Ctrl-C or SIGTERM ends it.
"""
import base64
import json
import struct
import sys
import time
import urllib.parse
import zlib

from local_backend import NotingHandler, serve

# name -> (width, height, top colour, bottom colour)
PICTURES = {
    "news": (768, 1024, (31, 122, 140), (2, 43, 58)),
    "grid-1": (768, 1024, (255, 183, 3), (251, 133, 0)),
    "grid-2": (768, 1024, (142, 202, 230), (33, 158, 188)),
    "grid-3": (1024, 512, (106, 153, 78), (56, 102, 65)),  # a panorama, twice as wide as the page
    "button-1": (120, 120, (255, 183, 3), (220, 47, 2)),
    "button-2": (120, 120, (142, 202, 230), (2, 48, 71)),
    "button-3": (120, 120, (167, 201, 87), (56, 102, 65)),
}


def png(width, height, top, bottom):
    """A vertical gradient with a light disc in the middle, as an RGB PNG."""
    rows = []
    cx, cy, r = width / 2, height * 0.42, min(width, height) * 0.28
    for y in range(height):
        t = y / max(1, height - 1)
        base = bytes(int(top[i] + (bottom[i] - top[i]) * t) for i in range(3))
        row = bytearray(b"\x00")
        dy2 = (y - cy) ** 2
        for x in range(width):
            row += b"\xf4\xf1\xde" if (x - cx) ** 2 + dy2 < r * r else base
        rows.append(bytes(row))
    raw = zlib.compress(b"".join(rows), 6)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", raw) + chunk(b"IEND", b"")


CACHE = {}


def picture(name):
    if name not in CACHE:
        CACHE[name] = png(*PICTURES[name])
    return CACHE[name]


def creative(base, ident, news_id, picture_name, text, button=None, panoramic=False):
    c = {
        "id": ident,
        "ts": int(time.time() * 1000),
        "nID": news_id,
        "bIU": base + "/img/" + picture_name,
        "iU": base + "/track/impression?creative=" + ident,
        "cU": base + "/track/click?creative=" + ident,
        "aU": "https://store.example/" + ident,
        "bT": base64.b64encode(text.encode()).decode(),
        "bTy": "orange",
    }
    if panoramic:
        c["cVM"] = "panoramicView"
    if button:
        c["btIU"] = base + "/img/" + button
        c["gBIU"] = base + "/track/button-impression?creative=" + ident
        c["gBCU"] = base + "/track/button-click?creative=" + ident
    return c


def grid(base):
    return {
        "gts": 1700000000000,
        "activeEventGroups": ["promo-main", "promo-unity", "promo-data"],
        "pc": {
            "nC": {"cs": [creative(base, "news-1", 1, "news", "Meet Pico")], "pS": "all"},
            "gC": {
                "cs": [
                    creative(base, "grid-1", 11, "grid-1", "Get Pico", "button-1"),
                    creative(base, "grid-2", 12, "grid-2", "Get Lulu", "button-2"),
                    creative(base, "grid-3", 13, "grid-3", "Get Toto", "button-3", panoramic=True),
                ],
                "pS": "all",
                "sP": "roll-right",
            },
        },
    }


class Handler(NotingHandler):
    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        query = urllib.parse.parse_qs(url.query)
        base = "http://" + self.headers.get("Host", "127.0.0.1")
        if url.path.startswith("/rest/brindleKin/v3/"):
            self.note("grid " + url.path + " plv=" + query.get("plv", ["-"])[0])
            self.send(200, json.dumps(grid(base)), "application/json")
        elif url.path.startswith("/img/") and url.path[5:] in PICTURES:
            self.note("image " + url.path[5:])
            self.send(200, picture(url.path[5:]), "image/png")
        elif url.path.startswith("/track/"):
            self.note("track " + url.path[7:] + " creative=" + query.get("creative", ["?"])[0])
            self.send(200, "ok")
        else:
            self.note("unknown " + self.command + " " + url.path)
            self.send(404, "not found")


def main():
    return serve(Handler, __doc__, "promo backend")


if __name__ == "__main__":
    sys.exit(main())
