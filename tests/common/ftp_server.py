#!/usr/bin/env python3
"""A real FTP server for the upload tests, on 127.0.0.1 at a free port.

It speaks windows-1251 on the control channel and in listings, as the
distributor's server does, and writes every command line it receives, as raw
bytes in hex, one a line, to the log file. Prints the port once it listens.

  ftp_server.py ROOT LOG USER PASSWORD [--refuse-active] [--throttle BYTES_PER_S]
                [--truncate]   (every file received is cut to half its size)
"""
import os
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.filesystems import AbstractedFS
from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler
from pyftpdlib.servers import FTPServer

ENCODING = "cp1251"


class Cp1251FS(AbstractedFS):
    def format_list(self, basedir, listing, ignore_err=True):
        for line in super().format_list(basedir, listing, ignore_err):
            yield line.decode("utf8", "replace").encode(ENCODING, "replace")


def main():
    root, log, user, password = sys.argv[1:5]
    refuse_active = "--refuse-active" in sys.argv
    truncate = "--truncate" in sys.argv
    throttle = 0
    if "--throttle" in sys.argv:
        throttle = int(sys.argv[sys.argv.index("--throttle") + 1])
    log_file = open(log, "a", buffering=1)

    class Handler(FTPHandler):
        abstracted_fs = Cp1251FS

        def decode(self, raw):
            log_file.write(raw.hex() + "\n")
            return raw.decode(ENCODING, "replace")

        def on_file_received(self, file):
            if truncate:
                os.truncate(file, os.path.getsize(file) // 2)

        def ftp_PORT(self, line):
            if refuse_active:
                self.respond("500 Active mode is not allowed.")
                return
            return super().ftp_PORT(line)

        def ftp_EPRT(self, line):
            if refuse_active:
                self.respond("500 Active mode is not allowed.")
                return
            return super().ftp_EPRT(line)

    if throttle:
        class Dtp(ThrottledDTPHandler):
            read_limit = throttle
        Handler.dtp_handler = Dtp

    authorizer = DummyAuthorizer()
    authorizer.add_user(user, password, root, perm="elradfmwMT")
    Handler.authorizer = authorizer
    Handler.banner = "test server ready"
    server = FTPServer(("127.0.0.1", 0), Handler)
    print(server.socket.getsockname()[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
