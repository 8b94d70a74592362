#!/usr/bin/env python3
"""A network share whose server has gone, as the program meets it: a folder
whose files read as usual, except one whose open() or read() never answers
(as on an NFS, SMB or sshfs mount whose server is gone), until the test
releases it. A tiny FUSE file system of the tests' own, spoken straight over
/dev/fuse (the kernel's protocol, version 7.31, read-only), serving the files
of a source folder.

    with HungShare(source, mountpoint, "dancers2.wmf", hang="read") as share:
        ... start the program in `mountpoint` ...
        share.held()     # the requests held so far, e.g. ["READ dancers2.wmf"]

A request held is answered when the test ends (`release`), and with EINTR
when the kernel interrupts it because its process is being killed, as a hard
NFS mount does: a program that waits for such a read at its end hangs for
good, one that leaves it behind ends.

The server is a process of its own (this file as a command), mounted
privately on a folder of the test and unmounted at its end: lazily by the
server when its parent ends, even by SIGKILL (parent-death signal), and by
the test afterwards in any case; a stale mount of an earlier, killed run is
taken away before mounting again. Where FUSE cannot be mounted (no
/dev/fuse, not permitted) the share raises Skip with the reason.

Python 3 standard library only.
"""

import argparse
import ctypes
import errno
import os
import signal
import socket
import stat
import struct
import subprocess
import sys

from tests.support.private_servers import ServerError, Skip, spawn, stop_process_group, wait_until

LOOKUP, FORGET, GETATTR, OPEN, READ, STATFS, RELEASE, GETXATTR, LISTXATTR = 1, 2, 3, 14, 15, 17, 18, 22, 23
FLUSH, INIT, OPENDIR, READDIR, RELEASEDIR, ACCESS, INTERRUPT, BATCH_FORGET = 25, 26, 27, 28, 29, 34, 36, 42
NO_REPLY = {FORGET, BATCH_FORGET, INTERRUPT}

IN_HEADER = struct.Struct("<IIQQIIII")   # len, opcode, unique, nodeid, uid, gid, pid, padding
OUT_HEADER = struct.Struct("<IiQ")       # len, error, unique
ATTR = struct.Struct("<QQQQQQIIIIIIIIII")  # ino size blocks a/m/ctime, their nsec, mode nlink uid gid rdev blksize flags
ENTRY_OUT = struct.Struct("<QQQQII")     # nodeid generation entry_valid attr_valid, their nsec
ATTR_OUT = struct.Struct("<QII")         # attr_valid, nsec, dummy
OPEN_OUT = struct.Struct("<QII")         # fh, open_flags, padding
READ_IN = struct.Struct("<QQII")         # fh, offset, size, read_flags (then lock_owner, flags)
INIT_IN = struct.Struct("<IIII")         # major, minor, max_readahead, flags
INIT_OUT = struct.Struct("<IIIIHHIIHHI28x")  # ... max_write time_gran max_pages map_alignment flags2 unused
DIRENT = struct.Struct("<QQII")          # ino, off, namelen, type
STATFS_OUT = struct.Struct("<QQQQQIII28x")  # blocks bfree bavail files ffree bsize namelen frsize
ROOT = 1
# How long the program waits for one data file (kReadBound in
# src/media/RegularFile.h), and what a row allows beyond it for the start
# or the screen around the wait.
READ_BOUND = 10
MARGIN = 20
VALID = 3600  # seconds the kernel may keep names and attributes: the files do not change

_libc = ctypes.CDLL(None, use_errno=True)
MS_NOSUID, MS_NODEV, MNT_DETACH = 2, 4, 2


def _mounted(mountpoint):
    with open("/proc/self/mountinfo") as f:
        return any(line.split()[4] == mountpoint for line in f)


def unmount(mountpoint):
    """Lazily unmounts `mountpoint` where something is mounted there (the
    kernel lets go of it once no process uses it any longer)."""
    while _mounted(mountpoint):
        if _libc.umount2(os.fsencode(mountpoint), MNT_DETACH) != 0:
            fusermount = "fusermount3"
            if subprocess.run([fusermount, "-u", "-z", "--", mountpoint], stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL).returncode != 0:
                raise ServerError("cannot unmount %s: %s" % (mountpoint, os.strerror(ctypes.get_errno())))


def _mount(mountpoint):
    """Mounts a FUSE file system on `mountpoint`; returns the descriptor of
    its connection. mount(2) as root, fusermount3 otherwise."""
    if not os.path.exists("/dev/fuse"):
        raise Skip("FUSE is not available here: there is no /dev/fuse")
    try:
        fd = os.open("/dev/fuse", os.O_RDWR | os.O_CLOEXEC)
    except OSError as e:
        raise Skip("FUSE is not available here: /dev/fuse: %s" % e.strerror)
    options = "fd=%d,rootmode=40000,user_id=%d,group_id=%d,default_permissions,allow_other" % (
        fd, os.getuid(), os.getgid())
    if _libc.mount(b"einstufung-share", os.fsencode(mountpoint), b"fuse", MS_NOSUID | MS_NODEV,
                   options.encode()) == 0:
        return fd
    reason = os.strerror(ctypes.get_errno())
    os.close(fd)
    # Without the right to mount: the setuid helper mounts and hands over the
    # connection through a socket.
    ours, theirs = socket.socketpair(socket.AF_UNIX, socket.SOCK_STREAM)
    try:
        r = subprocess.run(["fusermount3", "-o", "default_permissions", "--", mountpoint],
                           env=dict(os.environ, _FUSE_COMMFD=str(theirs.fileno())), pass_fds=[theirs.fileno()],
                           stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        if r.returncode != 0:
            raise Skip("FUSE cannot be mounted here: mount: %s; fusermount3: %s"
                       % (reason, r.stderr.decode(errors="replace").strip()))
        _, fds, _, _ = socket.recv_fds(ours, 1, 1)
        return fds[0]
    except FileNotFoundError:
        raise Skip("FUSE cannot be mounted here: mount: %s, and there is no fusermount3" % reason)
    finally:
        ours.close()
        theirs.close()


class Server:
    """Serves the files of `source` (flat, read-only) over the connection
    `fd`; requests of `hang` ("open" or "read") on the file `hung` are held."""

    def __init__(self, fd, source, hung, hang):
        self.fd = fd
        self.source = source
        self.names = sorted(n for n in os.listdir(source) if os.path.isfile(os.path.join(source, n)))
        self.hung_node = ROOT + 1 + self.names.index(hung)
        self.hang = {"open": OPEN, "read": READ}[hang]
        self.held = {}  # unique -> (opcode, nodeid, body)

    def node_path(self, nodeid):
        return os.path.join(self.source, self.names[nodeid - ROOT - 1])

    def attr(self, nodeid):
        if nodeid == ROOT:
            st = os.stat(self.source)
            mode, size = stat.S_IFDIR | 0o755, 4096
        else:
            st = os.stat(self.node_path(nodeid))
            mode, size = stat.S_IFREG | 0o644, st.st_size
        t = int(st.st_mtime)
        return ATTR.pack(nodeid, size, (size + 511) // 512, t, t, t, 0, 0, 0, mode, 1, os.getuid(), os.getgid(),
                         0, 4096, 0)

    def reply(self, unique, error=0, body=b""):
        try:
            os.write(self.fd, OUT_HEADER.pack(OUT_HEADER.size + len(body), -error, unique) + body)
        except OSError as e:
            if e.errno != errno.ENOENT:  # the request was interrupted meanwhile
                raise

    def answer(self, opcode, nodeid, body):
        """The answer to a request: (error, body)."""
        if opcode == INIT:
            major, minor, readahead, _ = INIT_IN.unpack_from(body)
            if major != 7:
                return errno.EPROTO, b""
            return 0, INIT_OUT.pack(7, 31, readahead, 0, 16, 12, 1 << 17, 1, 0, 0, 0)
        if opcode == LOOKUP:
            name = body.split(b"\0", 1)[0].decode(errors="surrogateescape")
            if nodeid != ROOT or name not in self.names:
                return errno.ENOENT, b""
            child = ROOT + 1 + self.names.index(name)
            return 0, ENTRY_OUT.pack(child, 0, VALID, VALID, 0, 0) + self.attr(child)
        if opcode == GETATTR:
            return 0, ATTR_OUT.pack(VALID, 0, 0) + self.attr(nodeid)
        if opcode in (OPEN, OPENDIR):
            return 0, OPEN_OUT.pack(0, 0, 0)
        if opcode == READ:
            _, offset, size, _ = READ_IN.unpack_from(body)
            if nodeid == ROOT:
                return errno.EISDIR, b""
            with open(self.node_path(nodeid), "rb") as f:
                f.seek(offset)
                return 0, f.read(size)
        if opcode == READDIR:
            _, offset, size, _ = READ_IN.unpack_from(body)
            out = b""
            for i, name in enumerate(self.names[offset:], start=offset):
                raw = name.encode(errors="surrogateescape")
                entry = DIRENT.pack(ROOT + 1 + i, i + 1, len(raw), stat.S_IFREG >> 12) + raw
                entry += b"\0" * (-len(entry) % 8)
                if len(out) + len(entry) > size:
                    break
                out += entry
            return 0, out
        if opcode in (RELEASE, RELEASEDIR, FLUSH, ACCESS):
            return 0, b""
        if opcode == STATFS:
            return 0, STATFS_OUT.pack(0, 0, 0, 0, 0, 4096, 255, 4096)
        return errno.ENOSYS, b""  # extended attributes, locks and all that writes

    def release(self):
        """Answers every request held, as a share that comes back would."""
        held, self.held = self.held, {}
        for unique, (opcode, nodeid, body) in held.items():
            self.reply(unique, *self.answer(opcode, nodeid, body))

    def serve(self):
        while True:
            try:
                request = os.read(self.fd, (1 << 17) + 4096)
            except OSError as e:
                if e.errno in (errno.ENOENT, errno.EINTR, errno.EAGAIN):
                    continue
                if e.errno == errno.ENODEV:  # unmounted
                    return
                raise
            _, opcode, unique, nodeid, _, _, _, _ = IN_HEADER.unpack_from(request)
            body = request[IN_HEADER.size:]
            if opcode == INTERRUPT:
                (interrupted,) = struct.unpack_from("<Q", body)
                if self.held.pop(interrupted, None):
                    self.reply(interrupted, errno.EINTR)
                    print("interrupted", flush=True)
                continue
            if opcode in NO_REPLY:
                continue
            if opcode == self.hang and nodeid == self.hung_node:
                self.held[unique] = (opcode, nodeid, body)
                print("held %s" % ("OPEN" if opcode == OPEN else "READ"), flush=True)
                continue
            self.reply(unique, *self.answer(opcode, nodeid, body))


class HungShare:
    """The share as a process of its own, mounted on `mountpoint` (made if
    missing) while the `with` block runs."""

    def __init__(self, source, mountpoint, hung, hang="read"):
        self.source = os.path.abspath(source)
        self.mountpoint = os.path.abspath(mountpoint)
        self.hung = hung
        self.hang = hang
        self.proc = None
        self.log_path = self.mountpoint + ".log"

    def __enter__(self):
        os.makedirs(self.mountpoint, exist_ok=True)
        unmount(self.mountpoint)  # left by an earlier run that was killed
        self.proc = spawn([sys.executable, "-m", "tests.support.hung_share", "--source", self.source,
                           "--mount", self.mountpoint, "--hung", self.hung, "--hang", self.hang],
                          log_path=self.log_path, cwd=os.path.dirname(os.path.dirname(os.path.dirname(
                              os.path.abspath(__file__)))))
        try:
            wait_until("the share on %s" % self.mountpoint, self._ready, 30)
        except BaseException:
            self.__exit__()
            raise
        return self

    def _said(self):
        try:
            with open(self.log_path) as f:
                return f.read()
        except OSError:
            return ""

    def _ready(self):
        said = self._said()
        if "SKIP " in said:
            raise Skip(said.split("SKIP ", 1)[1].strip())
        if self.proc.poll() is not None:
            raise ServerError("the share ended at its start (%d): %s" % (self.proc.returncode, said.strip()))
        return "READY" in said

    def held(self):
        """What the share holds or held: "held OPEN", "held READ" and
        "interrupted" lines, in order."""
        return [line for line in self._said().splitlines() if line.startswith(("held", "interrupted"))]

    def __exit__(self, *exc):
        try:
            if self.proc and self.proc.poll() is None:
                self.proc.send_signal(signal.SIGUSR1)  # answer what is held, then unmount
            if self.proc:
                stop_process_group(self.proc, "the share")
        finally:
            unmount(self.mountpoint)
            try:
                os.rmdir(self.mountpoint)
            except OSError:
                pass


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--source", required=True)
    ap.add_argument("--mount", required=True)
    ap.add_argument("--hung", required=True)
    ap.add_argument("--hang", choices=("open", "read"), default="read")
    args = ap.parse_args()
    try:
        fd = _mount(args.mount)
    except Skip as e:
        print("SKIP %s" % e, flush=True)
        return 77
    server = Server(fd, args.source, args.hung, args.hang)

    def end(signum, frame):
        server.release()
        unmount(args.mount)
        sys.exit(0)
    # SIGUSR1 from the test, SIGTERM when the test ends (parent-death signal).
    signal.signal(signal.SIGUSR1, end)
    signal.signal(signal.SIGTERM, end)
    print("READY", flush=True)
    server.serve()
    return 0


if __name__ == "__main__":
    sys.exit(main())
