#!/usr/bin/env python3
"""A local stand-in for the maker's backend, for trying the video gallery by hand.

It answers the grid request with a grid that names one VAST ad provider (this backend) and a web
gallery container ("1.zip", one page, made here), serves the gallery's content (two videos), a VAST
ad and the media files of --media DIR ("ad.mp4", "video1.mp4", "video2.mp4" and the videos'
thumbnails "video1.jpg", "video2.jpg"), and prints one
line per request it gets, also into --log FILE. It listens on 127.0.0.1 at --port (0: any free
port) and gives its host:port on the descriptor --port-fd N when given. Ctrl-C or SIGTERM ends it.
With CORVO_GALLERY_REDIRECT set (a page address, "/watch" on this backend when it is "1") the grid
names that page as the gallery and the content lists no videos: the gallery opens outside the app.
"""
import io
import json
import os
import re
import sys
import urllib.parse
import zipfile

from local_backend import NotingHandler, serve

VAST = """<VAST version="2.0"><Ad id="demo-ad"><InLine><AdSystem>demo</AdSystem><AdTitle>Demo ad</AdTitle>
<Impression>{base}/track/impression</Impression><Creatives><Creative><Linear><Duration>00:00:04</Duration>
<TrackingEvents><Tracking event="start">{base}/track/start</Tracking>
<Tracking event="complete">{base}/track/complete</Tracking></TrackingEvents>
<MediaFiles><MediaFile type="video/mp4" delivery="progressive" width="640" height="360">{base}/media/ad.mp4</MediaFile>
</MediaFiles></Linear></Creative></Creatives></InLine></Ad></VAST>"""


def redirect(base):
    page = os.environ.get("CORVO_GALLERY_REDIRECT", "")
    return base + "/watch" if page == "1" else page


def grid(base):
    provider = json.dumps({"LR_BASE_URL": base + "/vast", "LR_PUBLISHER_ID": "42"}, separators=(",", ":"))
    answer = {"vastAdProviders": ["liverail:" + provider], "videoGalleryHtmlUrl": base + "/gallery/1.zip"}
    if redirect(base):
        answer["videoGalleryRedirectUrl"] = redirect(base)
    return answer


def container():
    """The web gallery, shown when no ad arrives in time: a zip with its index page."""
    data = io.BytesIO()
    with zipfile.ZipFile(data, "w") as z:
        z.writestr("index.html", "<!DOCTYPE html><html><body style='font-family:sans-serif'>"
                                 "<h1>Corvo videos</h1><p>The web gallery.</p></body></html>")
    return data.getvalue()


def content(base):
    videos = [
        {"title": "Corvo's kitchen song", "description": "A song from the kitchen",
         "vimeoUrl": base + "/media/video1.mp4", "thumbnailUrl": base + "/media/video1.jpg", "duration": 20,
         "subtitles": {"en": base + "/media/video1.en.srt", "de": base + "/media/video1.de.srt"}},
        {"title": "Pico slides", "description": "The penguin on the ice",
         "vimeoUrl": base + "/media/video2.mp4", "thumbnailUrl": base + "/media/video2.jpg", "duration": 4},
    ]
    if redirect(base):
        videos = []
    return {"videoCharts": {"videos": videos}, "settings": {"galleryChoiceWaitTimeSeconds": 10}}


class Handler(NotingHandler):
    media = "."

    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        base = "http://" + self.headers.get("Host", "127.0.0.1")
        if url.path.startswith("/rest/brindleKin/v3/"):
            self.note("grid " + url.path)
            self.send(200, json.dumps(grid(base)), "application/json")
        elif url.path == "/rest/video-gallery/v3/videos/":
            self.note("gallery content")
            self.send(200, json.dumps(content(base)), "application/json")
        elif url.path == "/gallery/1.zip":
            self.note("gallery container")
            self.send(200, container(), "application/zip")
        elif url.path.startswith("/vast"):
            self.note("vast ad")
            self.send(200, VAST.replace("{base}", base), "text/xml")
        elif url.path.startswith("/media/"):
            name = os.path.basename(url.path)
            path = os.path.join(self.media, name)
            if not os.path.isfile(path):
                self.note("missing media " + name)
                self.send(404, "not found")
                return
            self.note("media " + name)
            with open(path, "rb") as f:
                data = f.read()
            kind = "image/jpeg" if name.endswith(".jpg") else "video/mp4"
            # Byte ranges, so the player can seek when the control bar's slider is dragged.
            wanted = re.match(r"bytes=(\d*)-(\d*)$", self.headers.get("Range") or "")
            if wanted and (wanted.group(1) or wanted.group(2)) and data:
                first, last = wanted.group(1), wanted.group(2)
                if first:
                    start, end = int(first), min(int(last) if last else len(data) - 1, len(data) - 1)
                else:
                    start, end = max(0, len(data) - int(last)), len(data) - 1
                if start > end:
                    self.send(416, "", kind, {"Content-Range": "bytes */%d" % len(data)})
                    return
                self.send(206, data[start:end + 1], kind,
                          {"Content-Range": "bytes %d-%d/%d" % (start, end, len(data)), "Accept-Ranges": "bytes"})
                return
            self.send(200, data, kind, {"Accept-Ranges": "bytes"})
        elif url.path.startswith("/track/"):
            self.note("track " + url.path.rsplit("/", 1)[-1])
            self.send(200, "ok")
        else:
            self.note("unknown " + self.command + " " + url.path)
            self.send(404, "not found")


def main():
    return serve(Handler, __doc__, "gallery backend", media=True)


if __name__ == "__main__":
    sys.exit(main())
