/*
 * Turns match messages into bytes and back, field by field in a fixed order, so neither struct
 * padding nor the machine's byte order reaches the wire. Encode and Decode mirror each other: a
 * field added or moved in one must change in the other, along with the size constants. Decode
 * checks sizes before it reads, since the Get helpers advance the pointer with no bounds check of
 * their own.
 */
#include "net/protocol.h"

namespace net {

namespace {

void Put16(uint8_t*& p, uint16_t v) {
  *p++ = static_cast<uint8_t>(v);
  *p++ = static_cast<uint8_t>(v >> 8);
}

void Put32(uint8_t*& p, uint32_t v) {
  for (int i = 0; i < 4; ++i) *p++ = static_cast<uint8_t>(v >> (8 * i));
}

uint16_t Get16(const uint8_t*& p) {
  const uint16_t v = static_cast<uint16_t>(p[0] | (p[1] << 8));
  p += 2;
  return v;
}

uint32_t Get32(const uint8_t*& p) {
  uint32_t v = 0;
  // The cast comes before the shift because a byte promotes to signed int, where a top byte of
  // 0x80 or more would reach the sign bit.
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(p[i]) << (8 * i);
  p += 4;
  return v;
}

}  // namespace

const char* DecodeResultText(DecodeResult result) {
  switch (result) {
    case Decoded: return "read";
    case TooShort: return "shorter than a header";
    case TooLong: return "longer than any message";
    case NotOurs: return "not a message of this game";
    case OtherVersion: return "of another version of the protocol";
    case UnknownKind: return "of an unknown kind";
    case WrongSize: return "of the wrong size for its kind";
    case BadField: return "with a field out of its range";
    case OutOfBoard: return "with a point outside the screen";
  }
  return "refused";
}

size_t Encode(const Message& message, uint8_t* out) {
  uint8_t* p = out;
  *p++ = 'V';
  *p++ = 'H';
  *p++ = kProtocolVersion;
  *p++ = message.kind;
  switch (message.kind) {
    case Hello:
    case Welcome:
      Put16(p, message.width);
      Put16(p, message.height);
      break;
    case Refuse:
      *p++ = message.reason;
      Put16(p, message.width);
      Put16(p, message.height);
      break;
    case Bye:
      *p++ = message.reason;
      break;
    case Frame: {
      Put32(p, message.tick);
      Put32(p, message.ack);
      Put32(p, message.checksum);
      // Clamped before it is written, so the count byte agrees with the events that follow and the
      // output stays within 17 + 4 * 5 = 37 bytes.
      const int count = message.count > kMaxFrameEvents ? kMaxFrameEvents : message.count;
      *p++ = static_cast<uint8_t>(count);
      for (int i = 0; i < count; ++i) {
        *p++ = message.events[i].kind;
        Put16(p, message.events[i].x);
        Put16(p, message.events[i].y);
      }
      break;
    }
  }
  return static_cast<size_t>(p - out);
}

// The first four checks leave message untouched; a later refusal leaves it partly filled, so its
// fields count only when Decoded is returned.
DecodeResult Decode(const uint8_t* data, size_t size, int width, int height, Message& message) {
  if (size < kHeaderSize) return TooShort;
  if (size > kMaxMessageSize) return TooLong;
  if (data[0] != 'V' || data[1] != 'H') return NotOurs;
  if (data[2] != kProtocolVersion) return OtherVersion;
  message = Message{};
  message.kind = data[3];
  const uint8_t* p = data + kHeaderSize;
  const size_t body = size - kHeaderSize;
  switch (message.kind) {
    case Hello:
    case Welcome:
      if (body != 4) return WrongSize;
      message.width = Get16(p);
      message.height = Get16(p);
      return message.width == 0 || message.height == 0 ? BadField : Decoded;
    case Refuse:
      if (body != 5) return WrongSize;
      message.reason = *p++;
      message.width = Get16(p);
      message.height = Get16(p);
      return message.reason >= RoomFull && message.reason <= VersionDiffers ? Decoded : BadField;
    case Bye:
      if (body != 1) return WrongSize;
      message.reason = *p;
      return message.reason >= Quit && message.reason <= StatesDiffer ? Decoded : BadField;
    case Frame: {
      if (size < kFrameFixedSize) return WrongSize;
      message.tick = Get32(p);
      message.ack = Get32(p);
      message.checksum = Get32(p);
      message.count = *p++;
      // Must precede the loop, as events has only kMaxFrameEvents slots.
      if (message.count > kMaxFrameEvents) return BadField;
      // An exact match: two events need 17 + 2 * 5 = 27 bytes, so the loop neither runs past the
      // data nor leaves bytes unread.
      if (size != kFrameFixedSize + message.count * kEventSize) return WrongSize;
      for (int i = 0; i < message.count; ++i) {
        InputEvent& event = message.events[i];
        event.kind = *p++;
        event.x = Get16(p);
        event.y = Get16(p);
        if (event.kind != PointerMove && event.kind != Click) return BadField;
        // Coordinates are unsigned, so only the upper bounds need a test: with a width of 800, 799
        // passes and 800 is refused.
        if (event.x >= width || event.y >= height) return OutOfBoard;
      }
      return Decoded;
    }
  }
  return UnknownKind;
}

}  // namespace net
