"""Matches between the browser build and the native one, through a NATS
relay started here with its WebSocket port (loopback, free ports):

  - test_native_hosts_browser_joins: the native build hosts in a virtual
    display, the page (headless Chromium) joins with ?join=CODE&server=...;
    both build and shoot by real input (xdotool on one side, the page's real
    pointer events through WebDriver on the other) and the match ends in
    the same victory with the same castles, pixel for pixel;
  - test_firefox_joins: the same with the page in Firefox ESR;
  - test_browser_with_browser: the same between two pages;
  - test_relay_stopped_with_a_browser: the relay stopped for five seconds
    mid-match; the page connects again and the match ends as it would have;
  - test_hidden_host_page_seats_its_guest: a host's page hidden behind
    another tab (its player pasting the link elsewhere) still seats a
    native guest, and the match goes on: both building turns once shown;
  - test_page_of_another_size_plays_at_the_hosts: a page whose own screen
    is not the host's takes the host's for the match, laid out whole in
    the page, and both castles are built through it and seen on both sides;
  - test_share_link: a page opened with ?host shows its room's code on the
    console and a link to share beside the canvas (the page with
    ?join=CODE and the same relay), whose copy button copies it; the box
    goes once a second page joins through that very link and the match
    begins on both, and with the game when a waiting host leaves;
  - test_relay_addresses: a name and a dotted address reach the relay; a
    name that would change the WebSocket's address is refused, and a port
    with no relay is said;
  - test_hostile_relay: a WebSocket server that sends a message of 2 MB,
    lines that are not NATS, a message cut short: each costs the page only
    its connection, said in one line, and the page connects again;
  - test_tls: the page served over https reaches the relay of
    tools/broker/relay-tls.conf, whose WebSocket has a certificate (made
    here with openssl, for 127.0.0.1 alone, in a temporary folder), through
    wss://, and both players are seated.
"""

import base64
import contextlib
import hashlib
import os
import re
import shutil
import struct
import subprocess
import tempfile
import threading
import time

import pytest

import browser
import firefox as firefox_driver
import online
import scenario
from driver import Session, artifacts_dir, log

W, H = online.W, online.H


class WebRelay(online.Relay):
    """The test's relay with a WebSocket port beside its client port, as
    tools/broker/relay.conf opens one; with tls = (certificate, key), as
    tools/broker/relay-tls.conf opens it, taking only wss://."""

    def __init__(self, tls=None):
        super().__init__()
        self.ws_port = online.free_port()
        self.ws_address = "127.0.0.1:%d" % self.ws_port
        self.tls = tls
        self.folder = tempfile.mkdtemp(prefix="vardholm-relay-")

    def start(self):
        self.starts += 1
        # The repository's configuration, with the test's ports: the relay
        # of relay.conf, or of relay-tls.conf with the test's certificate.
        source = os.path.join(os.environ.get("VARDHOLM_SOURCE_DIR", ".."), "tools", "broker",
                              "relay-tls.conf" if self.tls else "relay.conf")
        with open(source) as f:
            text = f.read()
        for port, wanted in (("4222", self.port), ("4223", self.ws_port)):
            assert "0.0.0.0:%s" % port in text, "%s listens on no port %s" % (source, port)
            text = text.replace("0.0.0.0:%s" % port, "127.0.0.1:%d" % wanted)
        conf = os.path.join(self.folder, "relay.conf")
        with open(conf, "w") as f:
            f.write(text)
        env = dict(os.environ)
        if self.tls:
            env.update(VARDHOLM_RELAY_CERT=self.tls[0], VARDHOLM_RELAY_KEY=self.tls[1])
        log_path = os.path.join(artifacts_dir(), "nats-%d-%d.log" % (self.port, self.starts))
        self.proc = subprocess.Popen(["nats-server", "-c", conf], stdout=open(log_path, "w"),
                                     stderr=subprocess.STDOUT, start_new_session=True, env=env)
        for port in (self.port, self.ws_port):
            deadline = time.monotonic() + 10
            while True:
                try:
                    online.socket.create_connection(("127.0.0.1", port), timeout=1).close()
                    break
                except OSError:
                    if time.monotonic() > deadline or self.proc.poll() is not None:
                        raise AssertionError("nats-server did not start on port %d:\n%s" % (
                            port, open(log_path).read()[-2000:]))
                    time.sleep(0.05)

    def remove(self):
        self.stop()
        shutil.rmtree(self.folder, ignore_errors=True)


@contextlib.contextmanager
def web_relay(tls=None):
    r = WebRelay(tls)
    try:
        r.start()
        yield r
    finally:
        r.remove()


def site():
    path = os.environ.get("VARDHOLM_SITE", "")
    if not os.path.exists(os.path.join(path, "index.html")):
        raise AssertionError("VARDHOLM_SITE=%r holds no site: build the web preset" % path)
    return path


@contextlib.contextmanager
def page_session(name, firefox=False, width=W, height=H, **kwargs):
    kind = firefox_driver.FirefoxSession if firefox else browser.BrowserSession
    try:
        s = kind(name, site(), width, height, 1, **kwargs).__enter__()
    except browser.CannotStart as e:
        pytest.skip(str(e))
    try:
        yield s
    finally:
        s.__exit__(None, None, None)


@contextlib.contextmanager
def native_host_page_guest(r, name, firefox=False):
    """The native build hosting in a display and a page joining it (in
    Chromium, or in Firefox), their match begun: yields ((host session,
    program), (guest session, page))."""
    with Session(name + "_host", W, H) as hs, page_session(name + "_guest", firefox) as gs:
        host = online.start(hs, ["--host", "--server", r.address])
        code = online.wait_output(host, r"Room code: ([0-9A-Z-]+)", 15, "the room's code").group(1)
        log("room", code)
        guest = gs.open(query="?nolock&join=%s&server=%s" % (code, r.ws_address))
        for prog in (host, guest):
            online.wait_output(prog, r"the match in room %s begins" % code, 15, "the match's start")
        yield (hs, host), (gs, guest)


@contextlib.contextmanager
def two_pages(r, name):
    """Two pages, one hosting and one joining, their match begun."""
    with page_session(name + "_host") as hs, page_session(name + "_guest") as gs:
        host = hs.open(query="?nolock&host&server=%s" % r.ws_address)
        code = online.wait_output(host, r"Room code: ([0-9A-Z-]+)", 15, "the room's code").group(1)
        guest = gs.open(query="?nolock&join=%s&server=%s" % (code, r.ws_address))
        for page in (host, guest):
            online.wait_output(page, r"the match in room %s begins" % code, 15, "the match's start")
        yield (hs, host), (gs, guest)


def test_native_hosts_browser_joins():
    with web_relay() as r, native_host_page_guest(r, "online_web") as seats:
        online.whole_match(seats)


def test_hidden_host_page_seats_its_guest():
    with web_relay() as r, page_session("online_web_hidden_host") as hs, \
            Session("online_web_hidden_guest", W, H) as gs:
        host = hs.open(query="?nolock&host&server=%s" % r.ws_address)
        code = online.wait_output(host, r"Room code: ([0-9A-Z-]+)", 15, "the room's code").group(1)
        tab = hs.browser.current_window_handle
        hs.browser.switch_to.new_window("tab")
        try:
            guest = online.start(gs, ["--join", code, "--server", r.address])
            online.wait_output(guest, r"the match in room %s begins" % code, 15, "the guest seated by a hidden page")
            # Longer than the five seconds after which a silent side is said.
            time.sleep(7)
            assert "does not answer" not in guest.output(), guest.output()
        finally:
            hs.browser.switch_to.window(tab)
        assert hs.script("return document.visibilityState;") == "visible"
        a = scenario.Game(hs, host, None, W, H)
        b = scenario.Game(gs, guest, None, W, H)
        online.build_both(a, b)


def test_page_of_another_size_plays_at_the_hosts():
    with web_relay() as r, Session("online_web_sized_host", W, H) as hs, \
            page_session("online_web_sized_guest", width=1600, height=900) as gs:
        host = online.start(hs, ["--host", "--server", r.address])
        code = online.wait_output(host, r"Room code: ([0-9A-Z-]+)", 15, "the room's code").group(1)
        guest = gs.open(query="?nolock&join=%s&server=%s" % (code, r.ws_address))
        own = gs.script("return window.vardholm.own;")
        assert own != [W, H], "the page chose the host's size itself: %r" % own
        for prog in (host, guest):
            online.wait_output(prog, r"the match in room %s begins" % code, 15, "the match's start")
        deadline = time.monotonic() + 5
        while gs.view()[4:] != [W, H] and time.monotonic() < deadline:
            time.sleep(0.05)
        left, top, width, height, w, h = gs.view()
        assert (w, h) == (W, H), "the guest's screen is %d x %d, not the host's" % (w, h)
        # Whole in the page and centred in it, the host's shape kept.
        assert left >= 0 and top >= 0 and left + width <= 1600.5 and top + height <= 900.5, gs.view()
        assert abs(width / height - W / H) < 0.01, gs.view()
        assert abs(left - (1600 - left - width)) <= 1 or abs(top - (900 - top - height)) <= 1, gs.view()
        a = scenario.Game(hs, host, None, W, H)
        b = scenario.Game(gs, guest, None, W, H)
        online.build_both(a, b)
        gs.save_page("scaled-guest")
        assert "differ" not in host.output() + guest.output()


def paced(session, seconds):
    """The session's clicks at most one a `seconds`: Firefox's actions come
    faster than a hand clicks, past the four events a tick a frame holds."""
    click = session.click

    def paced_click(*args, **kwargs):
        click(*args, **kwargs)
        time.sleep(seconds)
    session.click = paced_click


def test_firefox_joins():
    with web_relay() as r, native_host_page_guest(r, "online_web_firefox", firefox=True) as seats:
        paced(seats[1][0], 0.06)
        online.whole_match(seats)


def test_browser_with_browser():
    with web_relay() as r, two_pages(r, "online_web_pages") as seats:
        online.whole_match(seats)


def test_relay_stopped_with_a_browser():
    """The relay stopped for five seconds mid-match: the page's WebSocket
    closes, the page says so and connects again as the native build does,
    and the match ends as it would have."""
    with web_relay() as r, native_host_page_guest(r, "online_web_cut") as seats:
        online.whole_match(seats, after_shot=online.relay_cut_after_shot(r, [prog for _, prog in seats]))


def share_box(s):
    return s.script("var b = document.getElementById('share'), f = document.getElementById('share-link');"
                    "return {shown: !!b && getComputedStyle(b).display !== 'none', link: f ? f.value : null};")


def test_share_link():
    with web_relay() as r, page_session("online_web_share_host") as hs, page_session("online_web_share_guest") as gs:
        # The clipboard for the test's page, as a player's click would grant it.
        hs.browser.execute_cdp_cmd("Browser.grantPermissions", {
            "origin": hs.server.url.rstrip("/"), "permissions": ["clipboardReadWrite", "clipboardSanitizedWrite"]})
        host = hs.open(query="?nolock&host&server=%s" % r.ws_address)
        code = online.wait_output(host, r"Room code: ([0-9A-Z-]+)", 15, "the room's code on the console").group(1)
        want = "%s?join=%s&server=%s" % (hs.server.url, code, r.ws_address.replace(":", "%3A"))
        online.wait_output(host, r"Browser link: " + want.replace("?", r"\?"), 5, "the link on the console")
        box = share_box(hs)
        assert box == {"shown": True, "link": want}, box
        hs.save_page("share-link")
        hs.browser.find_element("id", "share-copy").click()
        deadline = time.monotonic() + 5
        while True:
            copied = hs.script("return navigator.clipboard.readText();")
            if copied == want or time.monotonic() > deadline:
                break
            time.sleep(0.1)
        assert copied == want, "the clipboard holds %r" % copied
        assert hs.visible("share"), "the box went with the copy"
        # The friend opens the link as it stands (the guest's server serves
        # the same site on another port: the same path and query).
        guest = gs.open(query=want[len(hs.server.url):] + "&nolock")
        for page in (host, guest):
            online.wait_output(page, r"the match in room %s begins" % code, 15, "the match's start")
        deadline = time.monotonic() + 5
        while share_box(hs)["shown"] and time.monotonic() < deadline:
            time.sleep(0.05)
        assert not share_box(hs)["shown"], "the link stays after the match began"
        assert not share_box(gs)["shown"], "a guest's page shows a link"
        hs.save_page("match-begun")
        # A room left with Escape while it waits takes its link with it.
        gs.logs.clear()
        waiting = gs.open(query="?nolock&host&server=%s" % r.ws_address)
        online.wait_output(waiting, r"Browser link: ", 15, "a second room's link")
        assert share_box(gs)["shown"]
        gs.key("Escape")
        deadline = time.monotonic() + 5
        while waiting.running() and time.monotonic() < deadline:
            time.sleep(0.05)
        assert gs.visible("ended") and not share_box(gs)["shown"], "the link stays over the end page"


def test_relay_addresses():
    """How ?server is read: a name (through the layer's stand-in address)
    and a dotted address reach the same relay and seat both players; a
    name that would change the WebSocket's address is refused; a port with
    no relay is said after five seconds."""
    with web_relay() as r, page_session("online_web_addresses_host") as hs, \
            page_session("online_web_addresses_guest") as gs:
        host = hs.open(query="?nolock&host&server=localhost:%d" % r.ws_port)
        code = online.wait_output(host, r"Room code: ([0-9A-Z-]+)", 15, "the room's code").group(1)
        guest = gs.open(query="?nolock&join=%s&server=127.0.0.1:%d" % (code, r.ws_port))
        for page in (host, guest):
            online.wait_output(page, r"the match in room %s begins" % code, 15, "the match's start")
        nowhere = online.free_port()
        # [?server=, what the page says, whether the game plays on at one
        # mouse (an address that cannot be read ends it, as on a desktop)]
        cases = [
            ("evil.example%2Fpath", r"the relay's address evil\.example/path cannot be read", False),
            ("user%40evil.example", r"the relay's address user@evil\.example cannot be read", False),
            ("a%20b", r"the relay's address a b cannot be read", False),
            ("[::1%5D%2Fx", r"the relay's address \[::1\]/x cannot be read", False),
            ("127.0.0.1:%d" % nowhere, r"cannot reach the relay at 127\.0\.0\.1:%d" % nowhere, True),
            ("localhost:%d" % nowhere, r"cannot reach the relay at localhost:%d" % nowhere, True),
        ]
        for server, said, plays_on in cases:
            gs.logs.clear()
            gs.browser.get(gs.server.url + "?nolock&host&server=" + server)
            page = browser.Page(gs)
            deadline = time.monotonic() + 10
            while not re.search(said, page.output()) and time.monotonic() < deadline:
                time.sleep(0.05)
            assert re.search(said, page.output()), "?server=%s: %s" % (server, page.output()[-500:])
            assert page.running() == plays_on, "?server=%s: %s" % (server, page.output()[-500:])


class HostileRelay:
    """A WebSocket server on a free loopback port that answers the page's
    relay with what no relay sends: each connection gets the next of
    `answers` (bytes, sent as binary messages of the given sizes, then the
    connection cut), the last one for every connection after."""

    def __init__(self, answers):
        self.answers = answers
        self.connections = 0
        self.listener = online.socket.socket()
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(8)
        self.port = self.listener.getsockname()[1]
        self.thread = threading.Thread(target=self.serve, daemon=True)
        self.thread.start()

    @staticmethod
    def frame(payload):
        n = len(payload)
        head = bytes([0x82]) + (bytes([n]) if n < 126 else
                                bytes([126]) + struct.pack(">H", n) if n < 65536 else
                                bytes([127]) + struct.pack(">Q", n))
        return head + payload

    def serve(self):
        while True:
            try:
                conn, _ = self.listener.accept()
            except OSError:
                return
            with conn:
                request = b""
                while b"\r\n\r\n" not in request:
                    part = conn.recv(4096)
                    if not part:
                        break
                    request += part
                key = re.search(rb"Sec-WebSocket-Key: *(\S+)", request, re.I)
                if not key:
                    continue
                accept = base64.b64encode(hashlib.sha1(key.group(1) + b"258EAFA5-E914-47DA-95CA-C5AB0DC85B11").digest())
                conn.sendall(b"HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                             b"Sec-WebSocket-Accept: " + accept + b"\r\n\r\n")
                messages = self.answers[min(self.connections, len(self.answers) - 1)]
                self.connections += 1
                try:
                    for message in messages:
                        conn.sendall(self.frame(message))
                    time.sleep(0.5)
                except OSError:
                    pass

    def close(self):
        self.listener.close()


def test_hostile_relay():
    """What no relay sends reaches the page's checked reader or its bounded
    queue and costs only the connection: a message past what the page keeps
    unread, lines that are not NATS, a connection cut in the middle of a
    message. Each is said in one line; the page connects again, and its
    game goes on."""
    info = b'INFO {"server_id":"x","max_payload":4096}\r\n'
    # [what, the messages of one connection, what the page says]
    cases = [
        ("a message of 2 MB", [info, b"PING\r\n" * 350000], r"more than the page keeps unread"),
        ("lines that are not NATS", [info, b"HELLO THERE\r\n" * 3], r"the relay sent what is not NATS"),
        ("a message cut", [info, b"MSG vh.X.h 1 9000\r\n" + b"x" * 100], r"the connection to the relay is lost"),
    ]
    with page_session("online_web_hostile") as s:
        for what, messages, said in cases:
            relay = HostileRelay([messages])
            try:
                s.logs.clear()
                page = s.open(query="?nolock&host&server=127.0.0.1:%d" % relay.port)
                online.wait_output(page, said, 10, what)
                deadline = time.monotonic() + 10
                while relay.connections < 3 and time.monotonic() < deadline:
                    time.sleep(0.05)
                assert relay.connections >= 3, "%s: the page did not connect again" % what
                assert page.running(), what
                s.screenshot()
                assert s.last.pixel(60, 60) == scenario.PANEL, "%s: the introduction is gone" % what
            finally:
                relay.close()


def make_certificate(folder):
    """A self-signed certificate for 127.0.0.1 and its key, in folder."""
    if shutil.which("openssl") is None:
        pytest.skip("no openssl")
    cert, key = os.path.join(folder, "cert.pem"), os.path.join(folder, "key.pem")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj", "/CN=127.0.0.1",
                    "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", key, "-out", cert],
                   check=True, capture_output=True)
    return cert, key


def test_tls():
    folder = tempfile.mkdtemp(prefix="vardholm-tls-")
    try:
        tls = make_certificate(folder)
        with web_relay(tls) as r, page_session("online_web_tls_host", tls=tls) as hs, \
                page_session("online_web_tls_guest", tls=tls) as gs:
            assert hs.server.url.startswith("https://")
            host = hs.open(query="?nolock&host&server=%s" % r.ws_address)
            code = online.wait_output(host, r"Room code: ([0-9A-Z-]+)", 15, "the room's code").group(1)
            guest = gs.open(query="?nolock&join=%s&server=%s" % (code, r.ws_address))
            for page in (host, guest):
                online.wait_output(page, r"the match in room %s begins" % code, 15, "the match's start over wss://")
            a = scenario.Game(hs, host, None, W, H)
            b = scenario.Game(gs, guest, None, W, H)
            for g in (a, b):
                g.wait_for(g.is_intro, 10, "the intro")
            a.press_ready()
            for g in (a, b):
                g.wait_building(1, 0)
            hs.save_page("seated-over-wss")
    finally:
        shutil.rmtree(folder, ignore_errors=True)
