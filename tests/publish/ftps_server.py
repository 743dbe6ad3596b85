#!/usr/bin/env python3
"""FTP over explicit TLS for the publishing tests: ftps_server.py ROOT USER PASSWORD CERTFILE [mlst-unix-mode]

Listens on a free 127.0.0.1 port with a fresh self-signed certificate, requires TLS on the control and the
data connections, prints "ready PORT SHA256:AB:CD:..." and serves until stopped (at most ten minutes).
By default MLST reports pyftpdlib's usual facts, without a file's mode (as vsftpd, which has no MLST, gives it
only in LIST); with mlst-unix-mode it reports "unix.mode" too, as ProFTPD and Pure-FTPd do."""
import signal
import sys
import time

from OpenSSL import crypto
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import TLS_DTPHandler, TLS_FTPHandler
from pyftpdlib.servers import FTPServer

LIFETIME_SECONDS = 600


def make_certificate(path):
    key = crypto.PKey()
    key.generate_key(crypto.TYPE_RSA, 2048)
    cert = crypto.X509()
    cert.set_version(2)
    cert.get_subject().CN = "localhost"
    cert.set_serial_number(int(time.time() * 1000))
    cert.gmtime_adj_notBefore(-60)
    cert.gmtime_adj_notAfter(24 * 3600)
    cert.set_issuer(cert.get_subject())
    cert.set_pubkey(key)
    cert.add_extensions([
        crypto.X509Extension(b"basicConstraints", True, b"CA:TRUE"),
        crypto.X509Extension(b"subjectAltName", False, b"IP:127.0.0.1,DNS:localhost"),
    ])
    cert.sign(key, "sha256")
    with open(path, "wb") as out:
        out.write(crypto.dump_certificate(crypto.FILETYPE_PEM, cert))
        out.write(crypto.dump_privatekey(crypto.FILETYPE_PEM, key))
    return "SHA256:" + cert.digest("sha256").decode()


class DataHandler(TLS_DTPHandler):
    """curl starts the TLS handshake of a data connection before it sends the transfer command; pyftpdlib
    takes a data connection that is readable before that for a closed one, unless the handshake is under way."""

    def readable(self):
        if self._ssl_accepting or self._ssl_want_read:
            return True
        return super().readable()


class ModeReportingHandler(TLS_FTPHandler):
    def __init__(self, *args, **kwargs):
        super().__init__(*args, **kwargs)
        self._current_facts.append("unix.mode")


def main():
    root, user, password, certfile = sys.argv[1:5]
    report_mode = sys.argv[5:6] == ["mlst-unix-mode"]
    fingerprint = make_certificate(certfile)
    authorizer = DummyAuthorizer()
    authorizer.add_user(user, password, root, perm="elradfmwMT")
    handler = ModeReportingHandler if report_mode else TLS_FTPHandler
    handler.certfile = certfile
    handler.tls_control_required = True
    handler.tls_data_required = True
    handler.authorizer = authorizer
    handler.dtp_handler = DataHandler
    handler.auth_failed_timeout = 0.1
    server = FTPServer(("127.0.0.1", 0), handler)
    print("ready %d %s" % (server.address[1], fingerprint), flush=True)
    # A test that dies without stopping the server does not leave it running for long.
    signal.alarm(LIFETIME_SECONDS)
    server.serve_forever()


if __name__ == "__main__":
    main()
