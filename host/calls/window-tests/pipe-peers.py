#!/usr/bin/python3
"""Outside processes at a running host's call pipe, for the window test and scripts/bench-pipe.

pipe-peers.py address PID
    Prints the address of the call pipe that process PID listens on (a path, or "@name" for an
    abstract name), once there is one (up to 60 s).
pipe-peers.py hold ADDRESS COUNT SECONDS [READY]
    Opens up to COUNT connections that send nothing (up to the first that waits 2 s in vain for the
    host to take it), touches READY once they are open, and holds them for SECONDS. Prints one JSON line: how many connected, how many the host closed, the
    median and longest life of those, and how many were still open at the end.
pipe-peers.py loop ADDRESS SECONDS
    Connects and closes again, as fast as it can, for SECONDS. Prints one JSON line: connections
    made and connections refused.
"""
import errno
import json
import os
import select
import socket
import statistics
import struct
import sys
import time

LISTENING = 0x10000  # __SO_ACCEPTCON in /proc/net/unix


def listening_sockets():
    found = {}
    with open("/proc/net/unix") as table:
        next(table)
        for line in table:
            fields = line.split()
            if len(fields) >= 8 and int(fields[3], 16) & LISTENING and fields[4] == "0001":
                found[fields[6]] = fields[7]
    return found


def address_of(pid):
    for _ in range(600):
        inodes = set()
        try:
            for fd in os.listdir(f"/proc/{pid}/fd"):
                try:
                    target = os.readlink(f"/proc/{pid}/fd/{fd}")
                except OSError:
                    continue
                if target.startswith("socket:["):
                    inodes.add(target[8:-1])
        except OSError:
            pass
        for inode, path in listening_sockets().items():
            if inode in inodes and "quillmere" in path:
                return path
        time.sleep(0.1)
    sys.exit(f"pipe-peers: process {pid} listens on no Unix socket")


def connect(address, wait=0):
    """A connection that waits up to `wait` seconds for room in the host's queue of new ones."""
    peer = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    if wait:
        peer.setsockopt(socket.SOL_SOCKET, socket.SO_SNDTIMEO, struct.pack("ll", int(wait), 0))
    else:
        peer.setblocking(False)
    try:
        peer.connect("\0" + address[1:] if address.startswith("@") else address)
    except OSError as error:
        peer.close()
        return None, error.errno
    peer.setblocking(False)
    return peer, 0


def count_error(counts, error):
    name = errno.errorcode.get(error, str(error))
    counts[name] = counts.get(name, 0) + 1


def hold(address, count, seconds, ready):
    opened = {}
    refused = {}
    for _ in range(count):
        peer, error = connect(address, wait=2)
        if peer:
            opened[peer.fileno()] = (peer, time.monotonic())
            continue
        count_error(refused, error)
        # A host that takes no more connections would make every further one wait as long.
        if error == errno.EAGAIN:
            break
    connected = len(opened)
    if ready:
        open(ready, "w").close()
    lives = []
    poller = select.poll()
    for fd in opened:
        poller.register(fd, select.POLLIN)
    end = time.monotonic() + seconds
    while opened and time.monotonic() < end:
        for fd, _ in poller.poll(max(0, int((end - time.monotonic()) * 1000))):
            peer, since = opened.pop(fd)
            try:
                closed = peer.recv(1) == b""
            except OSError:
                closed = True
            if closed:
                lives.append(time.monotonic() - since)
                poller.unregister(fd)
                peer.close()
            else:
                opened[fd] = (peer, since)
    print(json.dumps({
        "connected": connected,
        "refused": refused,
        "closed_by_host": len(lives),
        "median_life_s": round(statistics.median(lives), 3) if lives else None,
        "longest_life_s": round(max(lives), 3) if lives else None,
        "open_at_end": len(opened),
    }), flush=True)


def loop(address, seconds):
    made = 0
    refused = {}
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        peer, error = connect(address)
        if peer:
            made += 1
            peer.close()
        else:
            count_error(refused, error)
    print(json.dumps({"made": made, "refused": refused}), flush=True)


def main(args):
    if len(args) == 2 and args[0] == "address":
        print(address_of(int(args[1])))
    elif len(args) in (4, 5) and args[0] == "hold":
        hold(args[1], int(args[2]), float(args[3]), args[4] if len(args) == 5 else None)
    elif len(args) == 3 and args[0] == "loop":
        loop(args[1], float(args[2]))
    else:
        sys.exit(__doc__)


main(sys.argv[1:])
