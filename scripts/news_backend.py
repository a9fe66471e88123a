#!/usr/bin/env python3
"""A local stand-in for the maker's backend, for trying server news by hand.

It answers the grid request with a grid that carries one HTML news item, serves the news page
(a full-screen page with a link), takes the news reporting events and the tracking calls, and
prints one line per request it gets ("report creative-click newsId=demo-1 ..."), also into
--log FILE. It listens on 127.0.0.1 at --port (0: any free port) and gives its host:port on the
descriptor --port-fd N when given. Ctrl-C or SIGTERM ends it.
"""
import json
import sys
import time
import urllib.parse

from local_backend import NotingHandler, serve

PAGE = """<!DOCTYPE html>
<html><head><meta name="viewport" content="width=device-width">
<style>
  html, body { margin: 0; height: 100%; font-family: sans-serif; }
  body { background: linear-gradient(#1f7a8c, #022b3a); color: #fff; text-align: center; }
  h1 { margin: 0; padding-top: 180px; font-size: 64px; }
  p { font-size: 30px; margin: 30px 80px; }
  a.cta { display: block; margin: 120px auto 0; width: 420px; padding: 36px 0; border-radius: 24px;
          background: #ffb703; color: #022b3a; font-size: 40px; font-weight: bold; text-decoration: none; }
  #init { font-size: 22px; opacity: 0.7; }
</style></head>
<body>
  <h1>Corvo has a friend!</h1>
  <p>Meet Pico the penguin: he sings, he slides, he repeats everything you say.</p>
  <a class="cta" href="{base}/track/click?newsId=demo-1">Get Pico</a>
  <p id="init">waiting for the app</p>
  <script>function iOSinit() { document.getElementById('init').textContent = 'shown by the app'; }</script>
</body></html>
"""


def grid(base):
    return {
        "newsReportingUrl": base + "/report",
        "newsReportingId": "demo-reporting",
        "news": {
            "newsId": "demo-1",
            "timestamp": str(int(time.time())),
            "fullScreenNewsHtmlUrl": base + "/news/page.html",
            "closeUrl": base + "/track/close",
            "requiredConnectivity": "none",
        },
    }


class Handler(NotingHandler):
    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        query = urllib.parse.parse_qs(url.query)
        base = "http://" + self.headers.get("Host", "127.0.0.1")
        short = " ".join(f"{k}={v[0]}" for k, v in sorted(query.items())
                         if k in ("newsId", "reason", "step", "promo_type", "duration", "dtClose"))
        if url.path.startswith("/rest/brindleKin/v3/"):
            self.note("grid " + url.path)
            self.send(200, json.dumps(grid(base)), "application/json")
        elif url.path == "/news/page.html":
            self.note("page " + url.path)
            self.send(200, PAGE.replace("{base}", base), "text/html; charset=utf-8")
        elif url.path.startswith("/report/"):
            self.note("report " + url.path.rsplit("/", 1)[-1] + (" " + short if short else ""))
            self.send(200, "ok")
        elif url.path == "/track/click":
            # The news link is a backend redirect link: the app follows it to where it leads.
            self.note("track click " + short)
            self.send(302, "", headers={"Location": "https://store.example/pico"})
        elif url.path.startswith("/track/"):
            self.note("track " + url.path.rsplit("/", 1)[-1] + (" " + short if short else ""))
            self.send(200, "ok")
        else:
            self.note("unknown " + self.command + " " + url.path)
            self.send(404, "not found")


def main():
    return serve(Handler, __doc__, "news backend")


if __name__ == "__main__":
    sys.exit(main())
