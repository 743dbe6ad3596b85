#!/usr/bin/python3
"""S3-compatible object storage for the publishing tests: OpenStack Swift with its s3api and tempauth middlewares.

    s3_server.py ROOT [--tls] [--clock-offset SECONDS] [--acls-disabled BUCKET]...

Everything lives in ROOT: the configuration, the rings (one replica on one device), the stored objects and the
log. The proxy, account, container and object servers run in this one process on loopback ports, one green thread
each (Swift forks workers that switch to the "swift" user when it runs as root; workers = 0 keeps them here).
Prints "ready PORT" once the proxy listens, and serves until stopped (at most ten minutes). With --tls the proxy
speaks HTTPS with a fresh self-signed certificate for 127.0.0.1 and localhost, and plain HTTP on a second port for
the tests' own checks: "ready PORT SHA256:AB:CD:... PLAINPORT".

The S3 access key is "test:tester", its secret "testing". Requests are signed with AWS Signature Version 4 and
checked by s3api: a wrong secret, a wrong payload hash or a clock more than fifteen minutes off is refused.
Virtual-hosted addresses work under "localhost" (BUCKET.localhost:PORT).

--clock-offset runs the servers' clock that many seconds ahead (a client whose clock is wrong).
--acls-disabled refuses ACLs on a bucket as Amazon S3 does when the bucket owner enforces object ownership."""
import argparse
import os
import signal
import socket
import sys
import time

LIFETIME_SECONDS = 600
ACCESS_KEY = "test:tester"
SECRET_KEY = "testing"


def shift_clock(offset):
    real_time = time.time
    time.time = lambda: real_time() + offset


class InProcessCache:
    """What tempauth and the proxy need from memcached, for one proxy in one process."""

    def __init__(self):
        self._entries = {}

    def _live(self, key):
        entry = self._entries.get(key)
        if entry is None:
            return None
        value, expires = entry
        if expires and expires < time.time():
            del self._entries[key]
            return None
        return entry

    @staticmethod
    def _expiry(timeout):
        if not timeout:
            return 0
        return timeout if timeout > 30 * 24 * 3600 else time.time() + timeout

    def get(self, key, raise_on_error=False):
        entry = self._live(key)
        return None if entry is None else entry[0]

    def set(self, key, value, serialize=True, time=0, min_compress_len=0, raise_on_error=False):
        self._entries[key] = (value, self._expiry(time))

    def incr(self, key, delta=1, time=0):
        entry = self._live(key)
        value = (int(entry[0]) if entry else 0) + delta
        self._entries[key] = (max(value, 0), self._expiry(time) if entry is None else entry[1])
        return max(value, 0)

    def decr(self, key, delta=1, time=0):
        return self.incr(key, -delta, time)

    def delete(self, key, server_key=None):
        self._entries.pop(key, None)

    def set_multi(self, mapping, server_key, serialize=True, time=0, min_compress_len=0):
        for key, value in mapping.items():
            self.set(key, value, time=time)

    def get_multi(self, keys, server_key):
        return [self.get(key) for key in keys]


CACHE = InProcessCache()
ACLS_DISABLED = set()


def cache_filter_factory(global_conf, **local_conf):
    def make(app):
        def middleware(env, start_response):
            env["swift.cache"] = CACHE
            return app(env, start_response)

        return middleware

    return make


def _bucket_of(env):
    host = env.get("HTTP_HOST", "").split(":")[0]
    if host.endswith(".localhost"):
        return host[: -len(".localhost")]
    return env.get("PATH_INFO", "/").lstrip("/").split("/")[0]


def ownership_filter_factory(global_conf, **local_conf):
    """Amazon S3's answer to an ACL on a bucket whose owner enforces object ownership."""

    def make(app):
        def middleware(env, start_response):
            acl = env.get("HTTP_X_AMZ_ACL")
            if acl and acl != "bucket-owner-full-control" and _bucket_of(env) in ACLS_DISABLED:
                body = (b'<?xml version="1.0" encoding="UTF-8"?>\n<Error><Code>AccessControlListNotSupported</Code>'
                        b"<Message>The bucket does not allow ACLs</Message></Error>")
                start_response("400 Bad Request",
                               [("Content-Type", "application/xml"), ("Content-Length", str(len(body)))])
                return [body]
            return app(env, start_response)

        return middleware

    return make


def listen():
    sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    sock.bind(("127.0.0.1", 0))
    sock.listen(128)
    return sock


def write(path, text):
    with open(path, "w") as out:
        out.write(text)


def build_ring(root, kind, port):
    from swift.common.ring import RingBuilder

    builder = RingBuilder(4, 1, 1)
    builder.add_dev({"id": 0, "region": 1, "zone": 1, "ip": "127.0.0.1", "port": port, "device": "d0",
                     "weight": 100, "meta": ""})
    builder.rebalance()
    builder.get_ring().save(os.path.join(root, kind + ".ring.gz"))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("root")
    parser.add_argument("--tls", action="store_true")
    parser.add_argument("--clock-offset", type=float, default=0)
    parser.add_argument("--acls-disabled", action="append", default=[])
    args = parser.parse_args()
    root = os.path.abspath(args.root)
    ACLS_DISABLED.update(args.acls_disabled)
    if args.clock_offset:
        shift_clock(args.clock_offset)

    import eventlet

    eventlet.patcher.monkey_patch(all=False, socket=True, select=True, thread=True)
    import eventlet.wsgi
    from swift.common import storage_policy, utils
    from swift.common.wsgi import loadapp

    devices = os.path.join(root, "devices")
    os.makedirs(os.path.join(devices, "d0"), exist_ok=True)
    write(os.path.join(root, "swift.conf"),
          "[swift-hash]\nswift_hash_path_suffix = optiloom-tests\n\n"
          "[storage-policy:0]\nname = only\ndefault = yes\n")
    utils.set_swift_dir(root)
    storage_policy.reload_storage_policies()

    # The sockets are made after the patching above, so they are green ones.
    # Swift logs to syslog; a UDP socket of its own takes the records and writes them to standard error.
    log = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    log.bind(("127.0.0.1", 0))
    user = utils.pwd.getpwuid(os.getuid()).pw_name
    common = ("[DEFAULT]\nswift_dir = %s\ndevices = %s\nmount_check = false\nworkers = 0\nuser = %s\n"
              "log_udp_host = 127.0.0.1\nlog_udp_port = %d\nlog_level = WARNING\n"
              % (root, devices, user, log.getsockname()[1]))

    sockets = {kind: listen() for kind in ("account", "container", "object", "proxy")}
    for kind in ("account", "container", "object"):
        build_ring(root, kind, sockets[kind].getsockname()[1])
        write(os.path.join(root, kind + "-server.conf"),
              common + "\n[pipeline:main]\npipeline = %s-server\n\n[app:%s-server]\nuse = egg:swift#%s\n"
              % (kind, kind, kind))
    write(os.path.join(root, "proxy-server.conf"), common + """
[pipeline:main]
pipeline = catch_errors gatekeeper proxy-logging cache listing_formats object-ownership s3api tempauth copy slo dlo proxy-logging proxy-server

[app:proxy-server]
use = egg:swift#proxy
account_autocreate = true
conn_timeout = 5
node_timeout = 60

[filter:catch_errors]
use = egg:swift#catch_errors

[filter:gatekeeper]
use = egg:swift#gatekeeper

[filter:proxy-logging]
use = egg:swift#proxy_logging

[filter:cache]
paste.filter_factory = __main__:cache_filter_factory

[filter:listing_formats]
use = egg:swift#listing_formats

[filter:object-ownership]
paste.filter_factory = __main__:ownership_filter_factory

[filter:s3api]
use = egg:swift#s3api
location = us-east-1
storage_domain = localhost
s3_acl = false

[filter:tempauth]
use = egg:swift#tempauth
user_test_tester = %s .admin

[filter:copy]
use = egg:swift#copy

[filter:slo]
use = egg:swift#slo

[filter:dlo]
use = egg:swift#dlo
""" % SECRET_KEY)

    port = sockets["proxy"].getsockname()[1]
    ready = "ready %d" % port
    if args.tls:
        from test_certificate import make_certificate

        certificate = os.path.join(root, "proxy.pem")
        plain = listen()
        ready += " %s %d" % (make_certificate(certificate), plain.getsockname()[1])
        sockets["proxy"] = eventlet.wrap_ssl(sockets["proxy"], certfile=certificate, server_side=True)

    pool = eventlet.GreenPool()
    null_log = open(os.devnull, "w")
    for kind, sock in sockets.items():
        app = loadapp(os.path.join(root, kind + "-server.conf"))
        pool.spawn_n(eventlet.wsgi.server, sock, app, log=null_log, minimum_chunk_size=65536)
        if kind == "proxy" and args.tls:
            pool.spawn_n(eventlet.wsgi.server, plain, app, log=null_log, minimum_chunk_size=65536)

    def drain_log():
        while True:
            record = log.recv(65536)
            sys.stderr.write(record.decode("utf-8", "replace") + "\n")
            sys.stderr.flush()

    pool.spawn_n(drain_log)
    print(ready, flush=True)
    # A test that dies without stopping the server does not leave it running for long.
    signal.alarm(LIFETIME_SECONDS)
    pool.waitall()


if __name__ == "__main__":
    main()
