/*
 * Runs a match between two programs through a NATS relay, from the room code to the goodbye.
 * StartOnline names the room and opens a non-blocking socket; OnRelaySocket feeds what arrives to
 * the reader and the message handlers, while OnlineTick drives the phases, time limits and
 * reconnects. The guest repeats its hello until the host's welcome, and then both start the
 * lockstep. OnlineClick merely queues a click, which acts when RunTick finds it in the frame for
 * its tick. All of this shares the one `online` object, and EndMatch leads back to play at one
 * mouse.
 */
#include "net/online.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "display/display.h"
#include "display/frame.h"
#include "game/firing.h"
#include "game/flow.h"
#include "game/game_state.h"
#include "net/lockstep.h"
#include "net/nats.h"
#include "net/protocol.h"
#include "net/room_code.h"
#include "platform/network.h"
#include "resource.h"

// True once StartOnline has named the room, waiting and joining included, until EndMatch or
// StopOnline.
bool onlinePlays = false;

namespace {

using net::Lockstep;
using net::Message;

constexpr int kDefaultPort = 4222;
constexpr int kHelloEveryTicks = 20;       // a second
constexpr int kNoHostAfterTicks = 100;     // five seconds without an answer
constexpr int kResendAfterTicks = 10;      // half a second without progress
constexpr int kReconnectEveryTicks = 10;
constexpr int kGoneAfterTicks = 600;       // thirty seconds without a word
constexpr int kSilentAfterTicks = 100;     // five seconds stalled: the screen says so

// A host goes from Off to Waiting to Playing, a guest from Off to Joining to Playing. EndMatch
// leads to Ended, where OnlineTick just runs the game without the relay.
enum Phase : uint8_t { Off, Waiting, Joining, Playing, Ended };

// `connected` turns true at FD_CONNECT, so an open socket may still be connecting. The address and
// port outlive CloseRelay, which lets OpenRelay try again.
struct Relay {
  SOCKET socket = INVALID_SOCKET;
  bool connected = false;
  uint32_t address = 0;  // network order
  u_short port = 0;      // network order
  net::NatsReader reader;
  net::NatsWriter writer;
};

struct Online {
  Phase phase = Off;
  bool host = false;
  HINSTANCE instance = nullptr;
  HWND hwnd = nullptr;
  char code[net::kRoomCodeText] = {};
  char shownCode[net::kShownCodeText] = {};
  char server[128] = {};
  int portNumber = 0;
  // Tells this guest from others asking for the same room; it stays empty on the host.
  char guestId[8] = {};
  // The subjects: where hellos go, and where each seat's frames go.
  char helloSubject[64] = {};
  // On the host this and toGuest stay empty until the first accepted hello, and Subscribe relies
  // on that.
  char toHost[64] = {};
  char toGuest[64] = {};
  Relay relay;
  Lockstep lockstep;
  // This player's input since the last tick that ran; RunTick sends it and empties the queue.
  net::InputEvent pending[net::kMaxFrameEvents];
  int pendingCount = 0;
  // Starts off the screen, so that the first position on it counts as a move.
  POINT lastSentPointer = {-1, -1};
  int ticksSinceHello = 0;
  int ticksJoining = 0;
  // Ticks in a row that could not run; a tick that runs sets it back to 0.
  int ticksStalled = 0;
  // Ticks since the other side's last frame, whether or not ticks ran meanwhile.
  int ticksSilent = 0;
  int ticksSinceConnect = 0;
  int ticksUnconnected = 0;  // before the relay first answered
  bool everConnected = false;
  char introMessage[kMessageSize] = {};
  // This screen's own size, which a guest's takes back when the match ends.
  int ownWidth = 0, ownHeight = 0;
  // While stalled and said on the screen: the message it replaced.
  bool sayingSilence = false;
  uint8_t silentState = 0;
  char replacedMessage[kMessageSize] = {};
};

Online online;

// The resource's text with `value` where its one "%s" stands (a text
// without exactly one "%s" and no other "%" is taken as it is).
void LoadText(UINT id, const char* value, char* out, size_t size) {
  char text[kMessageSize];
  LoadStringA(online.instance, id, text, sizeof text);
  const char* mark = std::strstr(text, "%s");
  const bool one = mark != nullptr && std::strchr(text, '%') == mark && std::strchr(mark + 2, '%') == nullptr;
  // The text is an argument here and not the format. With "Room %s is open" and "AB", the
  // precision prints the 5 characters "Room ", then come "AB" and " is open". A null `value` suits
  // only a text without "%s".
  if (one) std::snprintf(out, size, "%.*s%s%s", static_cast<int>(mark - text), text, value, mark + 2);
  else std::snprintf(out, size, "%s", text);
}

// The introduction's panel: `text` above the introduction itself, cut to
// the message's size.
void ShowAboveIntro(const char* text) {
  // The last byte is kept for the terminator; when the whole is too long, it is the end of the
  // introduction that is lost.
  char* out = stateMessages[Intro];
  size_t n = 0;
  for (const char* part : {text, "\n\n", static_cast<const char*>(online.introMessage)})
    for (const char* p = part; *p != '\0' && n + 1 < kMessageSize; ++p) out[n++] = *p;
  out[n] = '\0';
}

void SayOnIntro(UINT id, const char* value) {
  char text[kMessageSize];
  LoadText(id, value, text, sizeof text);
  ShowAboveIntro(text);
}

// Judged by the state at the moment of asking: OnlineClick asks before it queues a click, and
// RunTick asks again when the click takes effect, as the turn may have passed in between.
bool TurnOf(uint8_t seat, uint8_t state) {
  switch (state) {
    case Player1Builds:
    case Player1Shoots:
      return seat == 1;
    case Player2Builds:
    case Player2Shoots:
      return seat == 2;
  }
  return true;  // the introduction and the victories: either player's ready button
}

// ---------------------------------------------------------------- the relay

void Flush() {
  Relay& relay = online.relay;
  // send may take only part of the buffer; Sent drops that part and the next round offers the
  // rest.
  while (relay.connected && relay.writer.Size() > 0) {
    const int sent = send(relay.socket, reinterpret_cast<const char*>(relay.writer.Data()),
                          static_cast<int>(relay.writer.Size()), 0);
    if (sent == SOCKET_ERROR) return;  // WSAEWOULDBLOCK: FD_WRITE comes; anything else: FD_CLOSE
    relay.writer.Sent(static_cast<size_t>(sent));
  }
}

void Publish(const char* subject, const Message& message) {
  uint8_t bytes[net::kMaxMessageSize];
  const size_t size = net::Encode(message, bytes);
  if (!online.relay.connected) return;  // sent again once the relay is back
  // A frame refused by a full writer is still held by the lockstep, so Resend can send it again
  // while it is unacknowledged.
  if (!online.relay.writer.Publish(subject, nullptr, bytes, size))
    std::fprintf(stderr, "vardholm: the relay does not take messages fast enough; one is dropped\n");
  Flush();
}

// The guest's own subject goes along as the reply subject, where the host will answer. The counter
// restarts even if nothing could be sent, so the next try comes a second later.
void SendHello() {
  Message hello;
  hello.kind = net::Hello;
  hello.width = static_cast<uint16_t>(GetSystemMetrics(SM_CXSCREEN));
  hello.height = static_cast<uint16_t>(GetSystemMetrics(SM_CYSCREEN));
  uint8_t bytes[net::kMaxMessageSize];
  const size_t size = net::Encode(hello, bytes);
  if (online.relay.connected && online.relay.writer.Publish(online.helloSubject, online.toGuest, bytes, size))
    Flush();
  online.ticksSinceHello = 0;
}

// Also used when the connection breaks in mid-match: the lockstep is left alone, so play can go on
// after a reconnect. Both buffers are emptied because half a line from the old connection would
// garble the new one.
void CloseRelay() {
  Relay& relay = online.relay;
  if (relay.socket != INVALID_SOCKET) closesocket(relay.socket);
  relay.socket = INVALID_SOCKET;
  relay.connected = false;
  relay.reader.Reset();
  relay.writer.Reset();
  online.ticksSinceConnect = 0;
}

bool OpenRelay() {
  Relay& relay = online.relay;
  relay.socket = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (relay.socket == INVALID_SOCKET) return false;
  // This call makes the socket non-blocking, so connect normally reports WSAEWOULDBLOCK and its
  // outcome comes later as FD_CONNECT.
  WSAAsyncSelect(relay.socket, online.hwnd, WM_RELAY_SOCKET, FD_CONNECT | FD_READ | FD_WRITE | FD_CLOSE);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_port = relay.port;
  address.sin_addr.s_addr = relay.address;
  if (connect(relay.socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == SOCKET_ERROR &&
      WSAGetLastError() != WSAEWOULDBLOCK) {
    CloseRelay();
    return false;
  }
  return true;
}

// The server forgets subscriptions along with the connection, so they are made anew on each
// connect. A host that has already seated a guest must also listen again on that guest's frame
// subject.
void Subscribe() {
  Relay& relay = online.relay;
  relay.writer.Connect("vardholm");
  if (online.host) {
    relay.writer.Subscribe(online.helloSubject, 1);
    if (online.toHost[0] != '\0') relay.writer.Subscribe(online.toHost, 2);
  } else {
    relay.writer.Subscribe(online.toGuest, 1);
  }
}

// ---------------------------------------------------------------- the match

// The match ends: the screen says why in the player's language, and the
// standard output in one line of its own, `line` with `value` for its "%s".
void EndSilence();

void EndMatch(UINT id, const char* value, const char* line) {
  // Must come before ShowAboveIntro: if the replaced message was the introduction's, putting it
  // back later would wipe out the reason written there.
  EndSilence();
  char text[kMessageSize];
  LoadText(id, value, text, sizeof text);
  const char* mark = std::strstr(line, "%s");
  if (mark == nullptr) std::printf("vardholm: %s\n", line);
  else std::printf("vardholm: %.*s%s%s\n", static_cast<int>(mark - line), line, value != nullptr ? value : "", mark + 2);
  std::fflush(stdout);
  online.phase = Ended;
  onlinePlays = false;
  shotAim = nullptr;
  // Back to the introduction, which says why; the program plays on at one
  // mouse.
  for (int i = 0; i < 64; ++i) {
    castle1.cells[i] = Empty;
    castle2.cells[i] = Empty;
  }
  partsUsed = 0;
  GameState = Intro;
  ClipCursor(NULL);
  SetScreenSize(online.ownWidth, online.ownHeight);
  ShowAboveIntro(text);
  // The room is gone: nothing more to hear from the relay.
  CloseRelay();
}

// Call it before EndMatch, which closes the relay and discards whatever has not been sent.
void SendBye(uint8_t reason) {
  Message bye;
  bye.kind = net::Bye;
  bye.reason = reason;
  Publish(online.host ? online.toGuest : online.toHost, bye);
}

void StartMatch() {
  online.phase = Playing;
  // Start wipes the frames, checksums and counters, so a repeated hello or welcome must not lead
  // here during a match.
  online.lockstep.Start(online.host ? 1 : 2);
  online.pendingCount = 0;
  online.ticksStalled = online.ticksSilent = 0;
  // Removes the waiting or joining notice; a guest then gets the joined line above the plain
  // introduction.
  std::snprintf(stateMessages[Intro], kMessageSize, "%s", online.introMessage);
  if (!online.host) SayOnIntro(IDS_ONLINE_JOINED, online.shownCode);
  std::printf("vardholm: the match in room %s begins\n", online.shownCode);
  std::fflush(stdout);
}

// Answers on the asker's own subject and not on toGuest, so a guest already seated does not
// receive the refusal.
void Refuse(const char* reply, uint8_t reason) {
  Message refuse;
  refuse.kind = net::Refuse;
  refuse.reason = reason;
  refuse.width = static_cast<uint16_t>(GetSystemMetrics(SM_CXSCREEN));
  refuse.height = static_cast<uint16_t>(GetSystemMetrics(SM_CYSCREEN));
  uint8_t bytes[net::kMaxMessageSize];
  const size_t size = net::Encode(refuse, bytes);
  if (online.relay.writer.Publish(reply, nullptr, bytes, size)) Flush();
}

// An event's texts point into the reader's buffer and have no terminator, so the length comes with
// them and is compared first.
bool SameText(const char* text, size_t length, const char* name) {
  return std::strlen(name) == length && std::memcmp(text, name, length) == 0;
}

// A hello on the host's subject: the guest's reply subject must be one of
// this room's guest subjects.
void OnHello(const net::NatsEvent& event) {
  char reply[64];
  char prefix[64];
  std::snprintf(prefix, sizeof prefix, "vh.%s.g.", online.code);
  const size_t prefixLength = std::strlen(prefix);
  // After the prefix come 1 to 6 characters, which fits the six-character id that StartOnline
  // makes.
  if (event.replyLength <= prefixLength || event.replyLength > prefixLength + 6 ||
      std::memcmp(event.reply, prefix, prefixLength) != 0) {
    std::fprintf(stderr, "vardholm: a hello without a guest's subject is dropped\n");
    return;
  }
  std::memcpy(reply, event.reply, event.replyLength);
  reply[event.replyLength] = '\0';
  // Digits and capitals only: a dot, a space or a wildcard would change the meaning of the SUB and
  // PUB lines this subject is put into.
  for (size_t i = prefixLength; i < event.replyLength; ++i) {
    const char c = reply[i];
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'))) {
      std::fprintf(stderr, "vardholm: a hello without a guest's subject is dropped\n");
      return;
    }
  }
  Message hello;
  const int W = GetSystemMetrics(SM_CXSCREEN), H = GetSystemMetrics(SM_CYSCREEN);
  const net::DecodeResult result = net::Decode(event.payload, event.size, W, H, hello);
  // Answered and not just dropped, so that the guest's screen can say why it cannot join.
  if (result == net::OtherVersion) {
    Refuse(reply, net::VersionDiffers);
    return;
  }
  if (result != net::Decoded || hello.kind != net::Hello) {
    std::fprintf(stderr, "vardholm: a message %s is dropped\n", net::DecodeResultText(result));
    return;
  }
  // Hellos still come while a match is on. One from the seated guest may mean that the welcome was
  // lost, so it is welcomed again without a new start; one from another subject finds the room
  // full.
  const bool seated = online.phase != Waiting;
  if (seated && std::strcmp(reply, online.toGuest) != 0) {
    Refuse(reply, net::RoomFull);
    return;
  }
  if (!seated) {
    std::snprintf(online.toGuest, sizeof online.toGuest, "%s", reply);
    // Both subjects share the id: a guest at "vh.ROOM.g.K7" sends its frames to "vh.ROOM.h.K7",
    // the name it built for itself in StartOnline.
    std::snprintf(online.toHost, sizeof online.toHost, "vh.%s.h.%s", online.code, reply + prefixLength);
    // Queued before the welcome, because the relay does not keep messages for later subscribers
    // and the guest may send frames as soon as it is welcomed.
    online.relay.writer.Subscribe(online.toHost, 2);
  }
  Message welcome;
  welcome.kind = net::Welcome;
  welcome.width = static_cast<uint16_t>(W);
  welcome.height = static_cast<uint16_t>(H);
  Publish(online.toGuest, welcome);
  if (!seated) StartMatch();
}

void OnFrameOrBye(const Message& message) {
  if (message.kind == net::Bye) {
    if (message.reason == net::StatesDiffer)
      EndMatch(IDS_ONLINE_DIFFER, nullptr, "the two games' states differ; the match is over");
    else
      EndMatch(IDS_ONLINE_LEFT, nullptr, "the other player has left; the match is over");
    return;
  }
  if (message.kind != net::Frame) return;
  // Even a duplicate or a rejected frame shows that the other side is still there.
  online.ticksSilent = 0;
  const Lockstep::Receipt receipt = online.lockstep.Receive(message);
  if (receipt == Lockstep::OutOfOrder)
    std::fprintf(stderr, "vardholm: a frame for tick %u out of order is dropped\n", message.tick);
  else if (receipt == Lockstep::BadAck)
    std::fprintf(stderr, "vardholm: a frame acknowledging ticks never sent is dropped\n");
  // Receive may just have compared checksums. The other side is told first, as EndMatch closes the
  // relay.
  if (online.lockstep.StatesDiffer()) {
    SendBye(net::StatesDiffer);
    EndMatch(IDS_ONLINE_DIFFER, nullptr, "the two games' states differ; the match is over");
  }
}

void OnMessage(const net::NatsEvent& event) {
  const int W = GetSystemMetrics(SM_CXSCREEN), H = GetSystemMetrics(SM_CYSCREEN);
  if (online.host) {
    if (SameText(event.subject, event.subjectLength, online.helloSubject)) {
      if (online.phase == Waiting || online.phase == Playing) OnHello(event);
      return;
    }
    if (online.phase != Playing || !SameText(event.subject, event.subjectLength, online.toHost)) return;
  } else if (!SameText(event.subject, event.subjectLength, online.toGuest)) {
    return;
  }
  Message message;
  const net::DecodeResult result = net::Decode(event.payload, event.size, W, H, message);
  if (result != net::Decoded) {
    // While joining, this may be the host's own answer, so the guest stops at once and does not
    // wait for its time to run out.
    if (!online.host && online.phase == Joining && result == net::OtherVersion) {
      EndMatch(IDS_ONLINE_VERSION, nullptr, "the host plays another version of the game");
      return;
    }
    std::fprintf(stderr, "vardholm: a message %s is dropped\n", net::DecodeResultText(result));
    return;
  }
  if (online.host) {
    if (online.phase == Playing) OnFrameOrBye(message);
    return;
  }
  if (online.phase == Joining) {
    char size[32];
    std::snprintf(size, sizeof size, "%u x %u", message.width, message.height);
    if (message.kind == net::Refuse) {
      if (message.reason == net::RoomFull) EndMatch(IDS_ONLINE_FULL, online.shownCode, "room %s: the room is full");
      else if (message.reason == net::ScreenDiffers) EndMatch(IDS_ONLINE_SCREEN, size, "this display cannot show the host's screen of %s");
      else EndMatch(IDS_ONLINE_VERSION, nullptr, "the host plays another version of the game");
    } else if (message.kind == net::Welcome) {
      // The match is played at the host's screen size: this screen takes
      // it, shown whole in the display as it is.
      if (!SetScreenSize(message.width, message.height)) {
        // The host began its match when it sent the welcome, so it must hear that this guest is
        // not coming.
        SendBye(net::Quit);
        EndMatch(IDS_ONLINE_SCREEN, size, "this display cannot show the host's screen of %s");
      } else {
        StartMatch();
      }
    }
    return;
  }
  // A second welcome, the answer to a repeated hello, is passed over: starting again would reset
  // the lockstep in mid-match.
  if (online.phase == Playing && message.kind != net::Welcome) OnFrameOrBye(message);
}

void ReadRelay() {
  Relay& relay = online.relay;
  if (relay.reader.SpaceLeft() > 0) {
    // One recv for each FD_READ is enough, since Windows posts another notice while bytes remain.
    const int got = recv(relay.socket, reinterpret_cast<char*>(relay.reader.Space()),
                         static_cast<int>(relay.reader.SpaceLeft()), 0);
    if (got > 0) relay.reader.Received(static_cast<size_t>(got));
  }
  net::NatsEvent event;
  // OnMessage may end the match and close the relay, so `connected` is tested before each further
  // event.
  while (online.relay.connected && relay.reader.Next(event)) {
    switch (event.kind) {
      case net::NatsEvent::Ping:
        // Only queued here; the Flush after the loop sends it. A NATS server drops a client that
        // leaves its pings unanswered.
        relay.writer.Pong();
        break;
      case net::NatsEvent::Msg:
        OnMessage(event);
        break;
      case net::NatsEvent::Err:
        std::fprintf(stderr, "vardholm: the relay reports an error\n");
        break;
      default:
        break;
    }
  }
  if (relay.reader.Broken()) {
    std::fprintf(stderr, "vardholm: the relay sent what is not NATS; the connection is dropped\n");
    CloseRelay();
    return;
  }
  Flush();
}

void SendFrame(const Message& frame) { Publish(online.host ? online.toGuest : online.toHost, frame); }

void Resend() {
  Message frames[net::kRing];
  // The frames go out as they were first made and oldest first, because Receive accepts only the
  // next one it expects. Those the other side already has count there as duplicates.
  const int count = online.lockstep.Unacknowledged(frames, static_cast<int>(net::kRing));
  for (int i = 0; i < count; ++i) SendFrame(frames[i]);
}

// Both programs must add the same fields in the same order and widths; otherwise equal games give
// different numbers and the match ends. RunTick calls this after TickFrame, so it describes the
// state that the tick left behind.
uint32_t StateChecksum() {
  net::Checksum sum;
  sum.Add(GameState, 1);
  for (const Castle* castle : {&castle1, &castle2}) {
    sum.Add(castle->x, 4);
    sum.Add(castle->y, 4);
    for (PartKind cell : castle->cells) sum.Add(cell, 1);
  }
  sum.Add(hitPoints1, 4);
  sum.Add(hitPoints2, 4);
  sum.Add(projectile.x, 4);
  sum.Add(projectile.y, 4);
  sum.Add(projectile.vx, 4);
  sum.Add(projectile.vy, 4);
  sum.Add(partsUsed, 4);
  sum.Add(selectedPart, 1);
  return sum.Value();
}

void RunTick(HWND hwnd) {
  Lockstep& lockstep = online.lockstep;
  net::OwnedEvent events[2 * net::kMaxFrameEvents];
  const int count = lockstep.EventsOfTick(events);
  for (int i = 0; i < count; ++i) {
    const net::OwnedEvent& owned = events[i];
    // Whose turn it is when the input takes effect decides: a click in the
    // other's turn does nothing on either side.
    if (!TurnOf(owned.seat, GameState)) continue;
    if (owned.event.kind == net::PointerMove) {
      // This player's own pointer is already where the hand put it; setting it to a position
      // several ticks old would pull it back.
      if (owned.seat != lockstep.Seat()) SetCursorPos(owned.event.x, owned.event.y);
      continue;
    }
    const POINT at = {owned.event.x, owned.event.y};
    // shotAim points at a local of this round of the loop, so it is cleared as soon as the click
    // has been handled.
    shotAim = &at;
    OnLeftClick(hwnd, MAKELPARAM(at.x, at.y));
    shotAim = nullptr;
    // If the match ended during the click, neither the tick nor its frame may follow.
    if (online.phase != Playing) return;
  }
  TickFrame(hwnd);
  // This player's pointer, in this player's turns, for the other to see.
  if (TurnOf(lockstep.Seat(), GameState) && GameState != Intro && online.pendingCount < net::kMaxFrameEvents) {
    POINT cursor;
    GetCursorPos(&cursor);
    // A pointer at rest costs no event. When clicks have filled the queue this is not reached and
    // lastSentPointer stays, so the move is tried again on the next tick.
    if (cursor.x != online.lastSentPointer.x || cursor.y != online.lastSentPointer.y) {
      online.pending[online.pendingCount++] = net::InputEvent{
          net::PointerMove, static_cast<uint16_t>(cursor.x), static_cast<uint16_t>(cursor.y)};
      online.lastSentPointer = cursor;
    }
  }
  // Input queued up to tick 10 leaves in frame 14 and takes effect when each side runs tick 14.
  // Ran copies the events, so the queue is emptied right after; left full, it would be sent twice.
  const Message frame = lockstep.Ran(StateChecksum(), online.pending, online.pendingCount);
  online.pendingCount = 0;
  SendFrame(frame);
  // Ran compares too, when the other side's checksum came before this tick ran, so the flag is
  // tested here as well as in OnFrameOrBye.
  if (lockstep.StatesDiffer()) {
    SendBye(net::StatesDiffer);
    EndMatch(IDS_ONLINE_DIFFER, nullptr, "the two games' states differ; the match is over");
  }
}

}  // namespace

// ---------------------------------------------------------------- the game's calls

bool StartOnline(HINSTANCE instance, HWND hwnd, const OnlineOptions& options) {
  online = Online{};
  online.instance = instance;
  online.hwnd = hwnd;
  online.host = options.host;
  online.ownWidth = GetSystemMetrics(SM_CXSCREEN);
  online.ownHeight = GetSystemMetrics(SM_CYSCREEN);
  // Saved before SayOnIntro writes over it; later notices are put above this copy.
  std::snprintf(online.introMessage, sizeof online.introMessage, "%s", stateMessages[Intro]);

  // The relay: "address[:port]", this machine's by default.
  std::snprintf(online.server, sizeof online.server, "%s", options.server[0] != '\0' ? options.server : "127.0.0.1");
  int port = kDefaultPort;
  char* colon = std::strrchr(online.server, ':');
  if (colon != nullptr) {
    port = 0;
    // Anything but a digit sets 65536, which ends the loop and fails the range check below.
    // "70000" stops there too, and an empty port stays 0 and is refused as well.
    for (const char* p = colon + 1; *p != '\0' && port <= 65535; ++p)
      port = *p >= '0' && *p <= '9' ? port * 10 + (*p - '0') : 65536;
    *colon = '\0';
  }
  online.portNumber = port;
  WSADATA data;
  if (WSAStartup(MAKEWORD(2, 2), &data) != 0) {
    std::fprintf(stderr, "vardholm: the network cannot be used\n");
    return false;
  }
  unsigned long address = inet_addr(online.server);
  // inet_addr gives INADDR_NONE for a host name, which is then looked up. The length test admits
  // 4-byte IPv4 addresses, all that sin_addr can hold.
  if (address == INADDR_NONE) {
    hostent* found = gethostbyname(online.server);
    if (found != nullptr && found->h_length == 4) std::memcpy(&address, found->h_addr_list[0], 4);
  }
  if (address == INADDR_NONE || port <= 0 || port > 65535) {
    std::fprintf(stderr, "vardholm: the relay's address %s cannot be read\n", online.server);
    return false;
  }
  online.relay.address = static_cast<uint32_t>(address);
  online.relay.port = htons(static_cast<u_short>(port));

  uint8_t bytes[9];
  if (online.host) {
    if (BCryptGenRandom(NULL, bytes, sizeof bytes, BCRYPT_USE_SYSTEM_PREFERRED_RNG) != 0) {
      std::fprintf(stderr, "vardholm: the system gives no random numbers for a room's code\n");
      return false;
    }
    net::RoomCodeFromBytes(bytes, online.code);
  } else {
    net::NormaliseRoomCode(options.code, online.code);
    if (BCryptGenRandom(NULL, bytes, sizeof bytes, BCRYPT_USE_SYSTEM_PREFERRED_RNG) != 0) return false;
    char id[net::kRoomCodeText];
    net::RoomCodeFromBytes(bytes, id);
    // The id is the first six characters of a code drawn like a room's, within the limit that
    // OnHello sets.
    std::memcpy(online.guestId, id, 6);
    online.guestId[6] = '\0';
    std::snprintf(online.toGuest, sizeof online.toGuest, "vh.%s.g.%s", online.code, online.guestId);
    std::snprintf(online.toHost, sizeof online.toHost, "vh.%s.h.%s", online.code, online.guestId);
  }
  net::ShowRoomCode(online.code, online.shownCode);
  std::snprintf(online.helloSubject, sizeof online.helloSubject, "vh.%s.h", online.code);

  // Set before OpenRelay is tried, because EndMatch sets it back to false if that fails.
  onlinePlays = true;
  if (online.host) {
    online.phase = Waiting;
    SayOnIntro(IDS_ONLINE_WAITING, online.shownCode);
    std::printf("Room code: %s\n", online.shownCode);
    // A friend in a browser opens the game's page with the room in its
    // query, and the relay's host where it is not the page's own (the
    // page reaches it at its WebSocket port).
    std::printf("In a browser: the game's page with ?join=%s%s%s\n", online.shownCode,
                options.server[0] != '\0' ? "&server=" : "", options.server[0] != '\0' ? online.server : "");
  } else {
    online.phase = Joining;
    SayOnIntro(IDS_ONLINE_JOINING, online.shownCode);
  }
  std::fflush(stdout);
  // A failure here still returns true: the match is over, but the game goes on at the
  // introduction, which says why.
  if (!OpenRelay()) {
    char where[160];
    std::snprintf(where, sizeof where, "%s:%d", online.server, port);
    EndMatch(IDS_ONLINE_NO_RELAY, where, "cannot reach the relay at %s");
  }
  return true;
}

void OnRelaySocket(HWND, WPARAM wParam, LPARAM lParam) {
  Relay& relay = online.relay;
  // Notices for a socket already closed may still wait in the window's queue; they must not touch
  // a connection opened since.
  if (static_cast<SOCKET>(wParam) != relay.socket || relay.socket == INVALID_SOCKET) return;
  switch (WSAGETSELECTEVENT(lParam)) {
    case FD_CONNECT:
      // Nothing more is needed for a new attempt: with the socket invalid, OnlineTick opens
      // another ten ticks later.
      if (WSAGETSELECTERROR(lParam) != 0) {
        CloseRelay();
        return;
      }
      relay.connected = true;
      online.everConnected = true;
      // The subscriptions leave before the hello, so the host's answer finds a subscriber.
      Subscribe();
      Flush();
      if (online.phase == Joining) SendHello();
      // Frames handed to the old connection may never have arrived, and those made while it was
      // down were not sent at all.
      if (online.phase == Playing) Resend();
      return;
    case FD_READ:
      ReadRelay();
      return;
    case FD_WRITE:
      Flush();
      return;
    case FD_CLOSE:
      std::fprintf(stderr, "vardholm: the connection to the relay is lost; trying again\n");
      CloseRelay();
      return;
  }
}

namespace {

// The other side has not been heard for five seconds: the frame as it
// stands, with the state's message saying so, without a tick.
void SaySilence(HWND hwnd) {
  online.sayingSilence = true;
  // Kept with the copy, so that EndSilence restores the same slot even if GameState has changed by
  // then.
  online.silentState = GameState;
  std::memcpy(online.replacedMessage, stateMessages[GameState], kMessageSize);
  LoadText(IDS_ONLINE_SILENT, nullptr, stateMessages[GameState], kMessageSize);
  std::printf("vardholm: the other player does not answer\n");
  std::fflush(stdout);
  // Raised for this one frame, so the ticks that follow a recovery run without it.
  frameHoldsBall = true;
  TickFrame(hwnd);
  frameHoldsBall = false;
}

void EndSilence() {
  // Called before each tick that runs and at the end of a match, mostly with nothing to undo;
  // without this test an old or empty copy would overwrite a message.
  if (!online.sayingSilence) return;
  online.sayingSilence = false;
  std::memcpy(stateMessages[online.silentState], online.replacedMessage, kMessageSize);
}

}  // namespace

void OnlineTick(HWND hwnd) {
  if (online.phase == Ended || online.phase == Off) {
    TickFrame(hwnd);
    return;
  }
  // A relay lost is looked for again, twice a second; one that never
  // answered in five seconds is not there.
  if (!online.everConnected && ++online.ticksUnconnected >= kNoHostAfterTicks) {
    char where[160];
    std::snprintf(where, sizeof where, "%s:%d", online.server, online.portNumber);
    EndMatch(IDS_ONLINE_NO_RELAY, where, "cannot reach the relay at %s");
    return;
  }
  // A socket that is still connecting is not INVALID_SOCKET, so no second one is opened over it.
  if (online.relay.socket == INVALID_SOCKET && ++online.ticksSinceConnect >= kReconnectEveryTicks) {
    online.ticksSinceConnect = 0;
    OpenRelay();
  }
  switch (online.phase) {
    case Waiting:
      TickFrame(hwnd);
      return;
    case Joining:
      TickFrame(hwnd);
      if (++online.ticksSinceHello >= kHelloEveryTicks) SendHello();
      // Both limits are 100 ticks, but the relay's is tested first above, so a relay that never
      // answered is reported as such and not as a missing host.
      if (++online.ticksJoining >= kNoHostAfterTicks) EndMatch(IDS_ONLINE_NO_HOST, online.shownCode, "No one hosts room %s");
      return;
    case Playing:
      if (online.lockstep.CanRun()) {
        online.ticksStalled = 0;
        // The state's own message must be back before the tick draws it.
        EndSilence();
        RunTick(hwnd);
      } else {
        ++online.ticksStalled;
        // Resends at 10, 20, 30 stalled ticks and so on, since the stall may come from a lost
        // frame on either side.
        if (online.ticksStalled % kResendAfterTicks == 0) Resend();
        // Equality makes this happen once in a stall; the frame drawn then stays on the screen
        // until a tick can run or the match ends.
        if (online.ticksStalled == kSilentAfterTicks) SaySilence(hwnd);
      }
      // RunTick may have ended the match, so the phase is tested again before the silence is
      // counted.
      if (online.phase == Playing && ++online.ticksSilent >= kGoneAfterTicks) {
        SendBye(net::Quit);
        EndMatch(IDS_ONLINE_LEFT, nullptr, "the other player has left; the match is over");
      }
      return;
    default:
      return;
  }
}

// The game is not touched here, not even on this side: the click travels in the next frame, so
// both programs apply it on the same tick.
void OnlineClick(HWND, LPARAM lParam) {
  if (online.phase != Playing) return;
  if (!TurnOf(online.lockstep.Seat(), GameState)) return;  // the other's turn: nothing
  // Clicks beyond what one frame holds are dropped, not kept for a later frame.
  if (online.pendingCount >= net::kMaxFrameEvents) return;
  online.pending[online.pendingCount++] =
      net::InputEvent{net::Click, static_cast<uint16_t>(LOWORD(lParam)), static_cast<uint16_t>(HIWORD(lParam))};
}

void StopOnline() {
  if (online.phase == Playing || online.phase == Waiting || online.phase == Joining) {
    // The goodbye has to leave before CloseRelay empties the writer. While waiting or joining no
    // match has begun, so none is sent.
    if (online.phase == Playing) SendBye(net::Quit);
    Flush();
  }
  CloseRelay();
  online.phase = Off;
  onlinePlays = false;
}
