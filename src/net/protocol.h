// The messages two programs exchange in a match on two machines, as bytes,
// and the checked reading of them. Nothing here touches the network or the
// game: a message is made into bytes and bytes are read back into a
// message, which is refused unless every field is in its bounds.
//
// Every message starts with four bytes: 'V', 'H', the protocol's version
// and the message's kind. Numbers are little-endian. docs/online.md
// describes each kind.
#pragma once

#include <cstddef>
#include <cstdint>

namespace net {

constexpr uint8_t kProtocolVersion = 1;
constexpr size_t kHeaderSize = 4;

enum MessageKind : uint8_t {
  Hello = 1,    // the guest asks for the second seat: its screen size
  Welcome = 2,  // the host gives it: the match's screen size
  Refuse = 3,   // the host refuses it: why, and the host's screen size
  Frame = 4,    // one player's input on one tick
  Bye = 5,      // a player leaves the match: why
};

enum RefuseReason : uint8_t {
  RoomFull = 1,
  ScreenDiffers = 2,
  VersionDiffers = 3,
};

enum ByeReason : uint8_t {
  Quit = 1,
  StatesDiffer = 2,
};

enum EventKind : uint8_t {
  PointerMove = 1,  // where the player's pointer is
  Click = 2,        // a left press there
};

struct InputEvent {
  uint8_t kind = 0;
  uint16_t x = 0;
  uint16_t y = 0;
};

// The most events one frame carries: a tick holds at most a click and a
// move in practice; more is a peer's nonsense.
constexpr int kMaxFrameEvents = 4;
constexpr size_t kEventSize = 5;
constexpr size_t kFrameFixedSize = kHeaderSize + 13;  // tick, ack, checksum, count
constexpr size_t kMaxMessageSize = kFrameFixedSize + kMaxFrameEvents * kEventSize;

struct Message {
  uint8_t kind = 0;
  // Hello, Welcome, Refuse
  uint16_t width = 0;
  uint16_t height = 0;
  // Refuse, Bye
  uint8_t reason = 0;
  // Frame: the tick its events take effect on, the last tick of the other
  // side's frames the sender has received in order, and the sender's state
  // checksum after tick `tick - kInputDelay`.
  uint32_t tick = 0;
  uint32_t ack = 0;
  uint32_t checksum = 0;
  uint8_t count = 0;
  InputEvent events[kMaxFrameEvents];
};

// Why a message was refused, for the one line that says so.
enum DecodeResult : uint8_t {
  Decoded = 0,
  TooShort,
  TooLong,
  NotOurs,        // the first two bytes are not 'V', 'H'
  OtherVersion,
  UnknownKind,
  WrongSize,      // the size does not match the kind (and its event count)
  BadField,       // a reason, an event kind or a count out of its range
  OutOfBoard,     // a point outside the match's screen
};
const char* DecodeResultText(DecodeResult result);

// Writes `message` into `out` (kMaxMessageSize bytes at least); returns its
// size.
size_t Encode(const Message& message, uint8_t* out);

// Reads `size` bytes into `message`. Points of frames must lie on a screen
// of `width` × `height` (a Hello's size is the guest's own and is not
// bounded by it).
DecodeResult Decode(const uint8_t* data, size_t size, int width, int height, Message& message);

}  // namespace net
