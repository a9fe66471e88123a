#!/usr/bin/env python3
"""A local stand-in for the maker's backend for scripts/store-demo.

The grid request gets scripts/ads/Grid2.json (the ads of scripts/ads) with a store page
("buttonShopUrl" and the info screen's "infoShopUrl", both pages of this server) and an update
offer ("updateUrl", "updateTitle") and a 5 s pause between premium ads. Any path ending in ".html" gets a small page. Each request is
noted on standard output and in --log FILE. It listens on 127.0.0.1 at --port (0: any free port)
and gives its host:port on the descriptor --port-fd N when given.
"""
import json
import os
import sys

from local_backend import NotingHandler, serve

HERE = os.path.dirname(os.path.abspath(__file__))

PAGE = """<!DOCTYPE html><html><head><meta charset="utf-8"><title>%s</title>
<style>body{margin:0;font-family:sans-serif;background:#fdf3e1;color:#5a2d0c;text-align:center}
h1{margin-top:140px;font-size:56px}p{font-size:28px}</style></head>
<body><h1>%s</h1><p>Plush parrots, guitars and tomatoes.</p></body></html>"""


class Handler(NotingHandler):

    def do_GET(self):
        path = self.path.split("?", 1)[0]
        if path.endswith(".html"):
            name = "Corvo's toy store" if "shop" in path else "Corvo toys"
            self.note("page " + path)
            self.send(200, PAGE % (name, name), "text/html; charset=utf-8")
            return
        with open(os.path.join(HERE, "ads", "Grid2.json")) as f:
            grid = json.load(f)
        base = "http://" + self.headers.get("Host", "127.0.0.1")
        grid.update({
            "buttonShopUrl": base + "/shop.html",
            "infoShopUrl": base + "/toys.html",
            "updateUrl": base + "/update.html",
            "updateTitle": "Corvo 2 is here: tap to update",
            # A short pause between premium ads, so the second run's guitar may show one although
            # the first run showed an ad a moment ago.
            "adRichMediaTimespan": "5",
        })
        self.note("grid " + path)
        self.send(200, json.dumps(grid), "application/json")


if __name__ == "__main__":
    sys.exit(serve(Handler, __doc__, "store backend"))
