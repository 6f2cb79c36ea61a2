// The messages between the two programs: every kind made and read back, and
// a table of bytes the reader must refuse, each for its own reason.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "net/protocol.h"

namespace {

// Encodes messages of each kind, decodes them against a board of W by H, and compares the fields;
// then damages good encodings one way at a time and checks which refusal comes back. Encoded and
// FrameOf build the good bytes, and With, Cut and Grown derive the bad ones from copies of them.
// The size test pins the layout that the refusal table relies on when it patches bytes by
// position, so a change of layout must be carried into both.
constexpr int W = 1024;
constexpr int H = 768;

using Bytes = std::vector<uint8_t>;

// The buffer has room for the largest message, and only the bytes Encode reports as written are
// returned, so the vector's size is the size of the message.
Bytes Encoded(const net::Message& message) {
  uint8_t out[net::kMaxMessageSize];
  const size_t size = net::Encode(message, out);
  return Bytes(out, out + size);
}

// The ack is the tick less 2, so ticks should be at least 2 or the unsigned value wraps. Events
// are stored without a bounds check: callers must pass no more than four, the most a frame may
// count.
net::Message FrameOf(uint32_t tick, std::initializer_list<net::InputEvent> events) {
  net::Message m;
  m.kind = net::Frame;
  m.tick = tick;
  m.ack = tick - 2;
  m.checksum = 0xDEADBEEF;
  for (const net::InputEvent& e : events) m.events[m.count++] = e;
  return m;
}

TEST(Protocol, EveryKindReadsBackAsItWasMade) {
  net::Message hello;
  hello.kind = net::Hello;
  hello.width = 1920;  // the guest's own size is not bounded by this screen
  hello.height = 1080;
  net::Message welcome = hello;
  welcome.kind = net::Welcome;
  net::Message refuse;
  refuse.kind = net::Refuse;
  refuse.reason = net::RoomFull;
  refuse.width = W;
  refuse.height = H;
  net::Message bye;
  bye.kind = net::Bye;
  bye.reason = net::StatesDiffer;
  const net::Message frames[] = {
      FrameOf(4, {}),
      FrameOf(100000, {{net::Click, 0, 0}}),
      FrameOf(7, {{net::PointerMove, W - 1, H - 1}, {net::Click, 12, 700}, {net::PointerMove, 3, 4},
                  {net::Click, 1023, 0}}),
  };
  // The hello's 1920 by 1080 is larger than the board given to Decode and must still be accepted,
  // whereas the last frame's events must lie on the board: 1023 is W - 1, the last column.
  std::vector<net::Message> all = {hello, welcome, refuse, bye};
  all.insert(all.end(), std::begin(frames), std::end(frames));
  for (const net::Message& sent : all) {
    const Bytes bytes = Encoded(sent);
    net::Message got;
    // Stops the test on a refusal, because the comparisons below need a decoded message. They
    // cover every kind alike: a hello carries no tick, so its tick must still match the value a
    // new message starts with.
    ASSERT_EQ(net::Decode(bytes.data(), bytes.size(), W, H, got), net::Decoded) << int(sent.kind);
    EXPECT_EQ(got.kind, sent.kind);
    EXPECT_EQ(got.width, sent.width);
    EXPECT_EQ(got.height, sent.height);
    EXPECT_EQ(got.reason, sent.reason);
    EXPECT_EQ(got.tick, sent.tick);
    EXPECT_EQ(got.ack, sent.ack);
    EXPECT_EQ(got.checksum, sent.checksum);
    // An equal count is required before the loop uses it to index both event arrays.
    ASSERT_EQ(got.count, sent.count);
    for (int i = 0; i < got.count; ++i) {
      EXPECT_EQ(got.events[i].kind, sent.events[i].kind);
      EXPECT_EQ(got.events[i].x, sent.events[i].x);
      EXPECT_EQ(got.events[i].y, sent.events[i].y);
    }
  }
}

TEST(Protocol, TheSizesAreTheWrittenOnes) {
  net::Message hello;
  hello.kind = net::Hello;
  hello.width = hello.height = 1;
  // Four header bytes, then two each for width and height. A refuse adds one byte of reason to
  // that, making 9, and a bye has the header and reason only, making 5.
  EXPECT_EQ(Encoded(hello).size(), 8u);
  net::Message refuse;
  refuse.kind = net::Refuse;
  EXPECT_EQ(Encoded(refuse).size(), 9u);
  net::Message bye;
  bye.kind = net::Bye;
  EXPECT_EQ(Encoded(bye).size(), 5u);
  // The fixed part is the header's 4 bytes, 4 each for tick, ack and checksum, and 1 for the
  // count: 17. An event takes 5 (kind 1, x 2, y 2), so two make 27.
  EXPECT_EQ(Encoded(FrameOf(9, {})).size(), 17u);
  EXPECT_EQ(Encoded(FrameOf(9, {{net::Click, 1, 2}, {net::PointerMove, 1, 2}})).size(), 27u);
  // Little-endian: the tick's low byte first, after the header.
  const Bytes frame = Encoded(FrameOf(0x01020304, {}));
  EXPECT_EQ(std::string(frame.begin(), frame.begin() + 2), "VH");
  EXPECT_EQ(frame[2], net::kProtocolVersion);
  // The tick lies at bytes 4 to 7 as 04 03 02 01; checking both ends tells the two byte orders
  // apart.
  EXPECT_EQ(frame[4], 0x04);
  EXPECT_EQ(frame[7], 0x01);
}

struct Refused {
  const char* what;
  Bytes bytes;
  net::DecodeResult result;
};

// Takes its bytes by value, so the good message stays unchanged for the other cases; nested calls
// patch several bytes. The position must lie inside the message.
Bytes With(Bytes bytes, size_t at, uint8_t value) {
  bytes[at] = value;
  return bytes;
}

Bytes Cut(Bytes bytes, size_t size) {
  bytes.resize(size);
  return bytes;
}

Bytes Grown(Bytes bytes, size_t more) {
  bytes.insert(bytes.end(), more, 0);
  return bytes;
}

TEST(Protocol, BytesOutOfTheirBoundsAreRefusedEachForItsReason) {
  net::Message hello;
  hello.kind = net::Hello;
  hello.width = W;
  hello.height = H;
  const Bytes goodHello = Encoded(hello);
  net::Message refuse;
  refuse.kind = net::Refuse;
  refuse.reason = net::RoomFull;
  const Bytes goodRefuse = Encoded(refuse);
  net::Message bye;
  bye.kind = net::Bye;
  bye.reason = net::Quit;
  const Bytes goodBye = Encoded(bye);
  const Bytes oneClick = Encoded(FrameOf(9, {{net::Click, 100, 200}}));
  // The count is the byte just before this one; x follows at event + 1 and y at event + 3, low
  // byte first.
  const size_t event = net::kFrameFixedSize;  // the first event's kind
  // The expected results also fix the order of the checks. The overlong case is all zeros, yet
  // must be TooLong rather than NotOurs. The frame counting five events has 22 + 15 = 37 bytes,
  // not the 42 that five need, yet must be BadField rather than WrongSize, so the count is judged
  // before the length is compared with it.
  const Refused cases[] = {
      {"nothing", {}, net::TooShort},
      {"three bytes", {'V', 'H', 1}, net::TooShort},
      {"longer than a frame of four events", Bytes(net::kMaxMessageSize + 1, 0), net::TooLong},
      {"another program's bytes", With(goodHello, 0, 'X'), net::NotOurs},
      {"the second magic byte", With(goodHello, 1, 'h'), net::NotOurs},
      {"version 2", With(goodHello, 2, 2), net::OtherVersion},
      {"version 0", With(goodHello, 2, 0), net::OtherVersion},
      {"kind 0", With(goodBye, 3, 0), net::UnknownKind},
      {"kind 6", With(goodBye, 3, 6), net::UnknownKind},
      {"a hello one byte short", Cut(goodHello, 7), net::WrongSize},
      {"a hello one byte long", Grown(goodHello, 1), net::WrongSize},
      {"a hello of width 0", With(With(goodHello, 4, 0), 5, 0), net::BadField},
      {"a refuse without the host's size", Cut(goodRefuse, 5), net::WrongSize},
      {"a refuse for reason 0", With(goodRefuse, 4, 0), net::BadField},
      {"a refuse for reason 4", With(goodRefuse, 4, 4), net::BadField},
      {"a bye for reason 3", With(goodBye, 4, 3), net::BadField},
      {"a bye with a byte more", Grown(goodBye, 1), net::WrongSize},
      {"a frame without its count", Cut(oneClick, net::kFrameFixedSize - 1), net::WrongSize},
      {"a frame one event short of its count", Cut(oneClick, net::kFrameFixedSize), net::WrongSize},
      {"a frame with a byte more than its count", Grown(oneClick, 1), net::WrongSize},
      {"a frame counting five events", With(Grown(oneClick, 15), event - 1, 5), net::BadField},
      {"an event of kind 0", With(oneClick, event, 0), net::BadField},
      {"an event of kind 3", With(oneClick, event, 3), net::BadField},
      {"a click at x = the width", With(With(oneClick, event + 1, W & 0xFF), event + 2, W >> 8), net::OutOfBoard},
      {"a click at y = the height", With(With(oneClick, event + 3, H & 0xFF), event + 4, H >> 8), net::OutOfBoard},
      {"a click at x = 65535", With(With(oneClick, event + 1, 0xFF), event + 2, 0xFF), net::OutOfBoard},
  };
  for (const Refused& c : cases) {
    net::Message got;
    EXPECT_EQ(net::Decode(c.bytes.data(), c.bytes.size(), W, H, got), c.result) << c.what;
    // Each refusal in the table must also have a text to show.
    EXPECT_NE(std::string(net::DecodeResultText(c.result)), "") << c.what;
  }
  // The edge of the board is on it.
  const Bytes corner = Encoded(FrameOf(9, {{net::Click, W - 1, H - 1}}));
  net::Message got;
  EXPECT_EQ(net::Decode(corner.data(), corner.size(), W, H, got), net::Decoded);
  // The same bytes fail on a board one column narrower: x = 1023 needs a width of at least 1024,
  // and the bound comes from the caller, not from the message.
  EXPECT_EQ(net::Decode(corner.data(), corner.size(), W - 1, H, got), net::OutOfBoard);
}

}  // namespace
