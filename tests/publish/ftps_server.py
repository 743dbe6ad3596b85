#!/usr/bin/env python3
"""FTP over explicit TLS for the publishing tests:
ftps_server.py ROOT USER PASSWORD CERTFILE [mlst-unix-mode] [hide-dot-files] [read-only] [rename-refuses-existing]
              [cut-after-aside]

Listens on a free 127.0.0.1 port with a fresh self-signed certificate, requires TLS on the control and the
data connections, prints "ready PORT SHA256:AB:CD:..." and serves until stopped (at most ten minutes).
By default MLST reports pyftpdlib's usual facts, without a file's mode (as vsftpd, which has no MLST, gives it
only in LIST); with mlst-unix-mode it reports "unix.mode" too, as ProFTPD and Pure-FTPd do. With hide-dot-files
no listing shows a name that starts with a dot, as vsftpd's default configuration does. With read-only the user
may list and read but not write. With rename-refuses-existing a rename onto a name that exists is refused with
550, as servers on some hosts do; with cut-after-aside too, the two renames after the first one that puts a
file aside (a name ending ".optiloom-old") fail, once, as a connection lost between them would. Every upload, rename and folder made is logged on standard error."""
import errno
import os
import signal
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.filesystems import AbstractedFS
from pyftpdlib.handlers import TLS_DTPHandler, TLS_FTPHandler
from pyftpdlib.servers import FTPServer

from test_certificate import make_certificate

LIFETIME_SECONDS = 600


class DataHandler(TLS_DTPHandler):
    """curl starts the TLS handshake of a data connection before it sends the transfer command; pyftpdlib
    takes a data connection that is readable before that for a closed one, unless the handshake is under way."""

    def readable(self):
        if self._ssl_accepting or self._ssl_want_read:
            return True
        return super().readable()


def file_system(hide_dot_files, refuse_existing_target, cut_after_aside):
    failures = {"left": 0, "armed": cut_after_aside}

    class FileSystem(AbstractedFS):
        def listdir(self, path):
            names = super().listdir(path)
            return [name for name in names if not name.startswith(".")] if hide_dot_files else names

        def rename(self, src, dst):
            if failures["left"] > 0:
                failures["left"] -= 1
                raise OSError(errno.EIO, os.strerror(errno.EIO))
            if refuse_existing_target and os.path.lexists(dst):
                raise OSError(errno.EEXIST, os.strerror(errno.EEXIST))
            super().rename(src, dst)
            if failures["armed"] and dst.endswith(".optiloom-old"):
                failures["armed"] = False
                failures["left"] = 2

    return FileSystem


class ModeReportingHandler(TLS_FTPHandler):
    def __init__(self, *args, **kwargs):
        super().__init__(*args, **kwargs)
        self._current_facts.append("unix.mode")


def main():
    root, user, password, certfile = sys.argv[1:5]
    report_mode = "mlst-unix-mode" in sys.argv[5:]
    fingerprint = make_certificate(certfile)
    authorizer = DummyAuthorizer()
    authorizer.add_user(user, password, root, perm="elr" if "read-only" in sys.argv[5:] else "elradfmwMT")
    handler = ModeReportingHandler if report_mode else TLS_FTPHandler
    handler.certfile = certfile
    handler.tls_control_required = True
    handler.tls_data_required = True
    handler.authorizer = authorizer
    handler.dtp_handler = DataHandler
    handler.abstracted_fs = file_system("hide-dot-files" in sys.argv[5:], "rename-refuses-existing" in sys.argv[5:],
                                        "cut-after-aside" in sys.argv[5:])
    handler.auth_failed_timeout = 0.1
    server = FTPServer(("127.0.0.1", 0), handler)
    print("ready %d %s" % (server.address[1], fingerprint), flush=True)
    # A test that dies without stopping the server does not leave it running for long.
    signal.alarm(LIFETIME_SECONDS)
    server.serve_forever()


if __name__ == "__main__":
    main()
