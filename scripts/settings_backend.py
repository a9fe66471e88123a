#!/usr/bin/env python3
"""A local stand-in for the maker's backend for scripts/settings-demo.

The grid request gets a configuration sharing the video by YouTube and Facebook. Each request is noted
in --log FILE. It listens on 127.0.0.1 at --port (0: any free port) and gives its host:port on the
descriptor --port-fd N when given.
"""
import json
import sys

from local_backend import NotingHandler, serve


class Handler(NotingHandler):
    def do_GET(self):
        self.note("grid " + self.path)
        self.send(200, json.dumps({"iosVideoShare": ["YT", "FB", "MAIL"]}), "application/json")


if __name__ == "__main__":
    sys.exit(serve(Handler, __doc__, "settings backend"))
