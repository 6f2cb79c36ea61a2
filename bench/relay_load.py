#!/usr/bin/python3
"""The relay under the load of many rooms: the three-node NATS cluster of
tools/broker/cluster/ (its configurations written again into a temporary
folder with free loopback ports and a monitoring port each), or its first
node alone, carrying ROOMS simulated matches at the game's message rate.

Each room is a host and a guest, connected to different nodes (the six
ordered pairs of three nodes equally often), speaking to the relay as the
game does (src/net/online.cpp): the host subscribes to vh.CODE.h, the guest
to vh.CODE.g.ID and sends a Hello with that subject to answer to, once a
second until the host's Welcome comes; the host then subscribes to
vh.CODE.h.ID. Once every room is seated both seats send one Frame a tick,
20 a second each, at a phase of the tick of their own: 17 bytes, or 22 with
a pointer position on four ticks of five from the player whose turn it is
(the turn passes every ten seconds). The relay reads none of a frame; its
tick is the sequence number and its ack and checksum fields carry the send
time (CLOCK_MONOTONIC, one clock for every process on the machine), so
each delivery's latency is read where it arrives.

It prints the delivery latency (p50, p99, p99.9, max) of the frames sent in
the steady window (after the warm-up), the frames lost and out of order
over the whole run (both 0 on a working relay), the frames a second through
the relay, each node's CPU (% of one core, from /proc/PID/stat over the
window), resident memory and its own count of messages in and out (routes
included), and the load generator's own CPU and how late its sending fell
behind its schedule (asyncio wakes in whole milliseconds, so about 1 ms is
its floor), so that a reader can tell whether the generator, not the
relay, was the limit. The rooms are shared among several processes
(asyncio, NATS protocol lines over TCP). The brokers are shut down on any
exit; the exit status is 1 when a frame was lost or out of order or a room
was not seated.

    bench/relay_load.py [--rooms 1000] [--seconds 30] [--nodes 3|1]
"""

import argparse
import array
import asyncio
import ctypes
import json
import multiprocessing
import os
import re
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import time
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
CLUSTER = os.path.join(HERE, "..", "tools", "broker", "cluster")

TICK_NS = 50_000_000
SLOTS = 25                 # the senders' phases: a tick cut into slots of 2 ms
SLOT_NS = TICK_NS // SLOTS
TURN_TICKS = 200           # the player in turn passes every ten seconds
HELLO_AGAIN_NS = 1_000_000_000
CLOCK_TICKS = os.sysconf("SC_CLK_TCK")
PAGE = os.sysconf("SC_PAGE_SIZE")

# The protocol's header ('V' 'H' version kind) and the Frame's fields after
# it: u32 tick, then ack and checksum, here one u64 send time, then the
# count of events and the events (u8 kind, u16 x, u16 y).
FRAME = struct.Struct("<4sIQB")
FRAME_POINTER = struct.Struct("<4sIQBBHH")
FRAME_HEADER = b"VH\x01\x04"
HELLO = b"VH\x01\x01" + struct.pack("<HH", 1024, 768)
WELCOME = b"VH\x01\x02" + struct.pack("<HH", 1024, 768)
STAMP = struct.Struct("<IQ")
CROCKFORD = "0123456789ABCDEFGHJKMNPQRSTVWXYZ"


def die_with_parent():
    """Run in a child before exec: the kernel ends it when this script ends,
    however it ends."""
    libc = ctypes.CDLL(None, use_errno=True)
    libc.prctl(1, signal.SIGKILL)  # PR_SET_PDEATHSIG


def free_ports(count):
    sockets = []
    try:
        for _ in range(count):
            s = socket.socket()
            s.bind(("127.0.0.1", 0))
            sockets.append(s)
        return [s.getsockname()[1] for s in sockets]
    finally:
        for s in sockets:
            s.close()


def random_symbols(count):
    return "".join(CROCKFORD[b % 32] for b in os.urandom(count))


class Node:
    def __init__(self, index, conf, client, monitor):
        self.index, self.conf, self.client, self.monitor = index, conf, client, monitor
        self.process = None

    def get(self, page):
        url = "http://127.0.0.1:%d/%s" % (self.monitor, page)
        with urllib.request.urlopen(url, timeout=5) as f:
            return json.load(f)


def write_configs(nodes, folder):
    """The kept node configurations with every loopback port replaced by a
    free one (the same old port, the same new one, so the routes still name
    the nodes), a monitoring port added, and for one node the cluster block
    taken out."""
    texts = []
    for i in range(nodes):
        with open(os.path.join(CLUSTER, "node%d.conf" % (i + 1))) as f:
            texts.append(f.read())
    old = sorted({int(p) for text in texts for p in re.findall(r"127\.0\.0\.1:(\d+)", text)})
    new = free_ports(len(old) + nodes)
    ports = dict(zip(old, new))
    result = []
    for i, text in enumerate(texts):
        text = re.sub(r"127\.0\.0\.1:(\d+)", lambda m: "127.0.0.1:%d" % ports[int(m.group(1))], text)
        if nodes == 1:
            text, taken = re.subn(r"^cluster \{.*?^\}\n", "", text, flags=re.S | re.M)
            if taken != 1:
                raise SystemExit("no cluster block in node1.conf")
        client = int(re.search(r"^listen: 127\.0\.0\.1:(\d+)", text, re.M).group(1))
        monitor = new[len(old) + i]
        text += "\n# The load test reads the node's counts here.\nhttp: 127.0.0.1:%d\n" % monitor
        conf = os.path.join(folder, "node%d.conf" % (i + 1))
        with open(conf, "w") as f:
            f.write(text)
        result.append(Node(i + 1, conf, client, monitor))
    return result


def start_nodes(nodes, folder):
    """Starts the nodes and waits until each has its routes to all the
    others; None if a node ended at once (a port taken since it was found
    free), so that the caller tries other ports."""
    for node in nodes:
        log = open(os.path.join(folder, "node%d.log" % node.index), "w")
        node.process = subprocess.Popen(["nats-server", "-c", node.conf], stdout=log, stderr=subprocess.STDOUT,
                                        preexec_fn=die_with_parent)
    deadline = time.monotonic() + 15
    while True:
        try:
            if all(node.get("routez")["num_routes"] == len(nodes) - 1 for node in nodes):
                return None
        except OSError:
            pass
        for node in nodes:
            if node.process.poll() is not None:
                with open(os.path.join(folder, "node%d.log" % node.index)) as f:
                    return f.read()
        if time.monotonic() > deadline:
            raise SystemExit("the relay's nodes did not form a cluster within 15 s")
        time.sleep(0.05)


def start_relay(count, folder):
    for _ in range(3):
        nodes = write_configs(count, folder)
        failure = start_nodes(nodes, folder)
        if failure is None:
            return nodes
        stop_nodes(nodes)
    raise SystemExit("the relay did not start:\n%s" % failure)


def stop_nodes(nodes):
    for node in nodes:
        if node.process is not None and node.process.poll() is None:
            node.process.terminate()
    for node in nodes:
        if node.process is not None:
            try:
                node.process.wait(5)
            except subprocess.TimeoutExpired:
                node.process.kill()
                node.process.wait()


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / CLOCK_TICKS  # utime, stime


def resident_mb(pid):
    with open("/proc/%d/statm" % pid) as f:
        return int(f.read().split()[1]) * PAGE / 1e6


# The load generator: one process's share of the rooms.

class Seat(asyncio.Protocol):
    """One player's connection to the relay."""

    def __init__(self, run, room, host):
        self.run, self.room, self.host = run, room, host
        self.transport = None
        self.buffer = bytearray()
        self.ready = asyncio.get_running_loop().create_future()
        self.pongs = 0
        self.sent = 0
        self.received = 0
        self.expected = 0
        self.out_of_order = 0
        if host:
            self.listen = "vh.%s.h" % room.code
            self.to_peer = "vh.%s.g.%s" % (room.code, room.guest_id)
        else:
            self.listen = "vh.%s.g.%s" % (room.code, room.guest_id)
            self.to_peer = "vh.%s.h.%s" % (room.code, room.guest_id)
        self.line_idle = ("PUB %s %d\r\n" % (self.to_peer, FRAME.size)).encode()
        self.line_pointer = ("PUB %s %d\r\n" % (self.to_peer, FRAME_POINTER.size)).encode()

    def connection_made(self, transport):
        self.transport = transport
        transport.write(b'CONNECT {"verbose":false,"pedantic":false,"name":"vardholm-load","lang":"python",'
                        b'"version":"1","protocol":1}\r\n' + ("SUB %s 1\r\nPING\r\n" % self.listen).encode())

    def connection_lost(self, exc):
        if not self.run.stopping:
            self.run.lost_connections += 1
        if not self.ready.done():
            self.ready.set_exception(ConnectionError("the relay closed the connection"))

    def data_received(self, data):
        buffer = self.buffer
        buffer += data
        now = time.monotonic_ns()
        pos, size = 0, len(buffer)
        while True:
            end = buffer.find(b"\r\n", pos)
            if end < 0:
                break
            if buffer[pos] == 0x4D:  # MSG subject sid [reply] size
                words = bytes(buffer[pos:end]).split()
                start = end + 2
                length = int(words[-1])
                if start + length + 2 > size:
                    break
                self.message(words, buffer, start, length, now)
                pos = start + length + 2
                continue
            line = bytes(buffer[pos:end])
            pos = end + 2
            if line == b"PING":
                self.transport.write(b"PONG\r\n")
            elif line == b"PONG":
                self.pongs += 1
                if not self.ready.done():
                    self.ready.set_result(None)
            elif line.startswith(b"-ERR"):
                self.run.errors.append(line.decode(errors="replace"))
        del buffer[:pos]

    def message(self, words, buffer, start, length, now):
        kind = buffer[start + 3]
        if kind == 4:
            tick, stamp = STAMP.unpack_from(buffer, start + 4)
            run = self.run
            if run.window_start <= stamp < run.window_end:
                run.latencies.append((now - stamp) // 1000)
            self.received += 1
            if tick == self.expected:
                self.expected += 1
            elif tick > self.expected:
                self.expected = tick + 1
            else:
                self.out_of_order += 1
        elif kind == 1 and self.host and len(words) == 5:
            self.hello(words[3].decode())
        elif kind == 2 and not self.host:
            self.room.seat()

    def hello(self, reply):
        if reply != self.to_peer:
            return
        if not self.room.host_listens:
            self.room.host_listens = True
            self.transport.write(("SUB vh.%s.h.%s 2\r\n" % (self.room.code, self.room.guest_id)).encode())
        self.transport.write(("PUB %s %d\r\n" % (reply, len(WELCOME))).encode() + WELCOME + b"\r\n")

    def send_hello(self):
        self.transport.write(("PUB vh.%s.h %s %d\r\n" % (self.room.code, self.listen, len(HELLO))).encode()
                             + HELLO + b"\r\n")

    def send_frame(self, tick):
        in_turn = (tick // TURN_TICKS + self.room.index) % 2 == (0 if self.host else 1)
        stamp = time.monotonic_ns()
        if in_turn and tick % 5 != 0:
            x, y = 100 + tick % 800, 300
            self.transport.write(self.line_pointer + FRAME_POINTER.pack(FRAME_HEADER, tick, stamp, 1, 1, x, y)
                                 + b"\r\n")
        else:
            self.transport.write(self.line_idle + FRAME.pack(FRAME_HEADER, tick, stamp, 0) + b"\r\n")
        self.sent += 1
        if self.run.window_start <= stamp < self.run.window_end:
            self.run.sent_in_window += 1


class Room:
    def __init__(self, index):
        self.index = index
        self.code = random_symbols(13)
        self.guest_id = random_symbols(6)
        self.host_listens = False
        self.seated = asyncio.get_running_loop().create_future()

    def seat(self):
        if not self.seated.done():
            self.seated.set_result(None)


class Run:
    def __init__(self):
        self.stopping = False
        self.lost_connections = 0
        self.errors = []
        self.latencies = array.array("q")
        self.window_start = self.window_end = 0
        self.late_ns = array.array("q")
        self.sent_in_window = 0


async def load(indices, ports, pipe):
    loop = asyncio.get_running_loop()
    run = Run()
    rooms = [Room(i) for i in indices]
    seats = []
    began = time.monotonic()

    async def connect(room):
        # The host on one node and the guest on one of the others: with
        # three nodes the six ordered pairs come equally often.
        count = len(ports)
        host_node = room.index % count
        guest_node = (host_node + 1 + (room.index // count) % 2) % count if count > 1 else 0
        _, room.host = await loop.create_connection(lambda: Seat(run, room, True), "127.0.0.1", ports[host_node])
        _, room.guest = await loop.create_connection(lambda: Seat(run, room, False), "127.0.0.1",
                                                     ports[guest_node])
        seats.extend((room.host, room.guest))
        await asyncio.gather(room.host.ready, room.guest.ready)

    for first in range(0, len(rooms), 100):
        await asyncio.gather(*(connect(room) for room in rooms[first:first + 100]))

    # The guests say hello once a second until their host answers, as the
    # game does (a subscription made on another node a moment before may
    # not have reached this one yet).
    deadline = time.monotonic() + 30
    waiting = rooms
    while waiting and time.monotonic() < deadline:
        for room in waiting:
            room.guest.send_hello()
        await asyncio.wait([room.seated for room in waiting], timeout=HELLO_AGAIN_NS / 1e9)
        waiting = [room for room in waiting if not room.seated.done()]
    pipe.send({"seated": len(rooms) - len(waiting), "seconds": time.monotonic() - began})

    # The start, the window and the end come from the parent once every
    # process has seated its rooms.
    go = loop.create_future()

    def read_plan():
        try:
            plan = pipe.recv()
        except EOFError:
            plan = None
        if not go.done():
            go.set_result(plan)

    loop.add_reader(pipe.fileno(), read_plan)
    plan = await go
    loop.remove_reader(pipe.fileno())
    if plan is None:
        return
    start, stop = plan["start"], plan["stop"]
    run.window_start, run.window_end = plan["window_start"], plan["window_end"]

    by_slot = [[] for _ in range(SLOTS)]
    for n, seat in enumerate(seats):
        by_slot[(n * 7 + seat.room.index) % SLOTS].append(seat)
    slot = 0
    while True:
        due = start + slot * SLOT_NS
        if due >= stop:
            break
        now = time.monotonic_ns()
        if due > now:
            await asyncio.sleep((due - now) / 1e9)
            now = time.monotonic_ns()
        tick = slot // SLOTS
        for seat in by_slot[slot % SLOTS]:
            seat.send_frame(tick)
        if run.window_start <= now < run.window_end:
            run.late_ns.append(now - due)
        slot += 1
    def missing():
        return sum(seat.sent - other.received for room in rooms
                   for seat, other in ((room.host, room.guest), (room.guest, room.host)))

    # The last frames' way through the relay: what has not come within 5 s
    # is lost.
    deadline = time.monotonic() + 5
    while missing() > 0 and time.monotonic() < deadline:
        await asyncio.sleep(0.05)
    lost = missing()
    run.stopping = True
    pipe.send({"sent": sum(seat.sent for seat in seats), "sent_in_window": run.sent_in_window,
               "received": sum(seat.received for seat in seats),
               "lost": lost, "out_of_order": sum(seat.out_of_order for seat in seats),
               "lost_connections": run.lost_connections, "errors": run.errors[:5]})
    pipe.send_bytes(run.latencies.tobytes())
    pipe.send_bytes(run.late_ns.tobytes())
    for seat in seats:
        seat.transport.close()


def worker(indices, ports, pipe):
    die_with_parent()
    signal.signal(signal.SIGINT, signal.SIG_IGN)  # the parent ends the run
    signal.signal(signal.SIGTERM, signal.SIG_DFL)
    signal.signal(signal.SIGHUP, signal.SIG_DFL)
    try:
        asyncio.run(load(indices, ports, pipe))
    except (EOFError, BrokenPipeError):
        pass


# The parent: the nodes, the plan, the figures.

def percentile(sorted_values, fraction):
    if not sorted_values:
        return float("nan")
    return sorted_values[min(len(sorted_values) - 1, int(fraction * len(sorted_values)))]


def receive(process, pipe, seconds, what):
    """What a load process sends next; the run ends if it sends nothing in
    time or has ended."""
    try:
        if pipe.poll(seconds):
            return pipe.recv()
    except EOFError:
        pass
    raise SystemExit("load process %d sent no %s (exit status %s)" % (process.pid, what, process.exitcode))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--rooms", type=int, default=1000)
    parser.add_argument("--seconds", type=float, default=30, help="the steady window measured")
    parser.add_argument("--nodes", type=int, choices=(1, 3), default=3)
    parser.add_argument("--warmup", type=float, default=3, help="frames sent before the window")
    parser.add_argument("--processes", type=int, default=0,
                        help="load processes (by default one for every 250 rooms)")
    args = parser.parse_args()
    if shutil.which("nats-server") is None:
        print("relay_load: nats-server is not installed", file=sys.stderr)
        sys.exit(77)
    processes = args.processes or max(1, min(os.cpu_count() or 1, (args.rooms + 249) // 250))

    def stop(signum, frame):
        raise SystemExit(128 + signum)

    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGHUP, stop)
    folder = tempfile.mkdtemp(prefix="vardholm-relay-load-")
    nodes, workers = [], []
    try:
        nodes = start_relay(args.nodes, folder)
        ports = [node.client for node in nodes]
        context = multiprocessing.get_context("fork")
        for p in range(processes):
            parent_end, child_end = context.Pipe()
            process = context.Process(target=worker, args=(range(p, args.rooms, processes), ports, child_end),
                                      daemon=True)
            process.start()
            workers.append((process, parent_end))
        seated = [receive(process, pipe, 30 + args.rooms / 50, "word of its rooms seated")
                  for process, pipe in workers]
        rooms_seated = sum(s["seated"] for s in seated)
        seat_seconds = max(s["seconds"] for s in seated)
        if rooms_seated < args.rooms:
            for _, pipe in workers:
                pipe.send(None)
            print("%d of %d rooms seated within 30 s" % (rooms_seated, args.rooms))
            sys.exit(1)

        start = time.monotonic_ns() + 500_000_000
        window_start = start + int(args.warmup * 1e9)
        window_end = window_start + int(args.seconds * 1e9)
        plan = {"start": start, "window_start": window_start, "window_end": window_end,
                "stop": window_end + 500_000_000}
        for _, pipe in workers:
            pipe.send(plan)

        pids = [node.process.pid for node in nodes] + [process.pid for process, _ in workers]
        time.sleep(max(0.0, (window_start - time.monotonic_ns()) / 1e9))
        cpu_before = [cpu_seconds(pid) for pid in pids]
        counts_before = [node.get("varz") for node in nodes]
        wall_before = time.monotonic()
        time.sleep(max(0.0, (window_end - time.monotonic_ns()) / 1e9))
        cpu_after = [cpu_seconds(pid) for pid in pids]
        counts_after = [node.get("varz") for node in nodes]
        wall = time.monotonic() - wall_before
        load_average = os.getloadavg()
        resident = [resident_mb(node.process.pid) for node in nodes]
        share = [100 * (a - b) / wall for a, b in zip(cpu_after, cpu_before)]

        results, latencies, late = [], array.array("q"), array.array("q")
        for process, pipe in workers:
            results.append(receive(process, pipe, 30, "figures"))
            latencies.frombytes(pipe.recv_bytes())
            late.frombytes(pipe.recv_bytes())
        sent = sum(r["sent"] for r in results)
        sent_in_window = sum(r["sent_in_window"] for r in results)
        received = sum(r["received"] for r in results)
        lost = sum(r["lost"] for r in results)
        out_of_order = sum(r["out_of_order"] for r in results)
        lost_connections = sum(r["lost_connections"] for r in results)
        errors = [e for r in results for e in r["errors"]]
        latencies = sorted(latencies)
        late = sorted(late)

        print("%d rooms (%d players) on %d node%s, %d load processes; every room seated in %.1f s; "
              "load average %.1f %.1f %.1f" % (args.rooms, 2 * args.rooms, args.nodes, "s" if args.nodes > 1 else "",
                                               processes, seat_seconds, *load_average))
        print("frames: %d sent, %d received, %d lost, %d out of order, %d connections lost" % (
            sent, received, lost, out_of_order, lost_connections))
        print("through the relay in the %.0f s window: %.0f frames a second sent, %.0f delivered" % (
            args.seconds, sent_in_window / args.seconds, len(latencies) / args.seconds))
        print("latency, send to receipt: p50 %.2f ms, p99 %.2f ms, p99.9 %.2f ms, max %.2f ms" % (
            percentile(latencies, 0.5) / 1e3, percentile(latencies, 0.99) / 1e3,
            percentile(latencies, 0.999) / 1e3, (latencies[-1] if latencies else float("nan")) / 1e3))
        for i, node in enumerate(nodes):
            b, a = counts_before[i], counts_after[i]
            print("node %d: %5.1f %% of a core, %5.1f MB resident, %d clients, %.0f msgs/s in, %.0f out, "
                  "%.0f kB/s of payload in, %.0f out (routes included), %d slow consumers" % (
                      node.index, share[i], resident[i], a["connections"], (a["in_msgs"] - b["in_msgs"]) / wall,
                      (a["out_msgs"] - b["out_msgs"]) / wall, (a["in_bytes"] - b["in_bytes"]) / wall / 1e3,
                      (a["out_bytes"] - b["out_bytes"]) / wall / 1e3, a["slow_consumers"]))
        own = share[len(nodes):]
        print("relay: %.1f %% of a core in all, %.1f MB resident in all" % (sum(share[:len(nodes)]), sum(resident)))
        print("load generator: %.1f %% of a core in all, at most %.1f %% in one process; its sending late by "
              "p99 %.1f ms, max %.1f ms" % (sum(own), max(own), percentile(late, 0.99) / 1e6,
                                             (late[-1] if late else 0) / 1e6))
        for error in errors:
            print("the relay said: %s" % error)
        faults = [what for what, seen in (
            ("frames lost", lost), ("frames out of order", out_of_order), ("connections lost", lost_connections),
            ("frames of the window not delivered", not latencies or len(latencies) != sent_in_window)) if seen]
        if faults:
            print("the relay failed: %s" % ", ".join(faults))
            sys.exit(1)
    finally:
        for process, pipe in workers:
            pipe.close()  # a process still waiting for its plan sees the end
            process.join(2)
            if process.is_alive():
                process.terminate()
                process.join(5)
        stop_nodes(nodes)
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
