#!/usr/bin/env python3
"""A local stand-in for the maker's backend for scripts/styles-demo's phone run.

The grid request gets a configuration with a newsletter address ("subscriptionEmail"), so the info
screen offers the newsletter and its mail composer. Each request is noted on standard output and in
--log FILE. It listens on 127.0.0.1 at --port (0: any free port) and gives its host:port on the
descriptor --port-fd N when given.
"""
import json
import sys

from local_backend import NotingHandler, serve

GRID = {
    "subscriptionEmail": "newsletter@corvo.example",
}


class Handler(NotingHandler):

    def do_GET(self):
        self.note("grid " + self.path.split("?", 1)[0])
        self.send(200, json.dumps(GRID), "application/json")


if __name__ == "__main__":
    sys.exit(serve(Handler, __doc__, "styles backend"))
