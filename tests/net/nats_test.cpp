// NATS's text protocol as the game speaks it: the server's lines cut out of
// bytes however they arrive, the lines that must drop the connection, and
// the client's lines.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "net/nats.h"

namespace {

// Feeds a NATS server's bytes to the reader in pieces of a chosen size and checks the events that
// come out, then checks the text the writer builds for the client. Read does the feeding for both
// reader tests: it copies a piece into the reader's space, reports its length, and drains the
// finished lines before the next piece. Events are copied into Seen, so the results outlive the
// reader, which is local to Read. The writer test compares the buffered text directly.
struct Seen {
  net::NatsEvent::Kind kind;
  std::string subject, reply, payload;
};

// Feeds `bytes` to a reader in pieces of `piece` bytes, taking out every
// line as soon as it is whole.
std::vector<Seen> Read(const std::string& bytes, size_t piece, bool* broken = nullptr) {
  net::NatsReader reader;
  std::vector<Seen> seen;
  for (size_t at = 0; at < bytes.size(); at += piece) {
    const size_t n = std::min(piece, bytes.size() - at);
    // A piece that does not fit is not copied, since memcpy would write past the reader's space.
    // The remaining bytes are then not fed at all, so the caller gets only the events read so far.
    if (n > reader.SpaceLeft()) break;
    std::memcpy(reader.Space(), bytes.data() + at, n);
    reader.Received(n);
    net::NatsEvent event;
    while (reader.Next(event)) {
      Seen s{event.kind, {}, {}, {}};
      if (event.kind == net::NatsEvent::Msg) {
        // Lengths decide where the fields end, so a payload with a zero inside it is copied whole.
        s.subject.assign(event.subject, event.subjectLength);
        s.reply.assign(event.reply, event.replyLength);
        s.payload.assign(reinterpret_cast<const char*>(event.payload), event.size);
      }
      seen.push_back(s);
    }
    if (reader.Broken()) break;
  }
  if (broken != nullptr) *broken = reader.Broken();
  return seen;
}

TEST(Nats, TheServersLinesAreReadHoweverTheBytesArrive) {
  // The length is given because the literal holds a zero: without it the string would stop after
  // six bytes, while the MSG line announces eight.
  const std::string payload("VH\x01\x04\r\n\0\xff", 8);  // a payload may hold CR LF and zeros
  // Besides the plain lines there are a verb in lower case, runs of spaces between words, MSG
  // lines without a reply, and a payload of size 0, which still has its own line end.
  const std::string bytes = "INFO {\"server_id\":\"x\",\"max_payload\":4096}\r\n"
                            "+OK\r\n"
                            "PING\r\n"
                            "MSG vh.ROOM.h 1 vh.ROOM.g.ABC 8\r\n" + payload + "\r\n"
                            "msg vh.ROOM.g.ABC 2 3\r\nabc\r\n"
                            "MSG   a   1  0\r\n\r\n"
                            "PONG\r\n"
                            "-ERR 'Unknown Subject'\r\n";
  // Pieces of one byte part every CR from its LF. The first piece of 41 stops just before the INFO
  // line's CR LF, as its text is 5 + 36 bytes long.
  for (size_t piece : {bytes.size(), size_t{1}, size_t{2}, size_t{7}, size_t{41}}) {
    const std::vector<Seen> seen = Read(bytes, piece);
    ASSERT_EQ(seen.size(), 8u) << "pieces of " << piece;
    EXPECT_EQ(seen[0].kind, net::NatsEvent::Info);
    EXPECT_EQ(seen[1].kind, net::NatsEvent::Ok);
    EXPECT_EQ(seen[2].kind, net::NatsEvent::Ping);
    EXPECT_EQ(seen[3].kind, net::NatsEvent::Msg);
    EXPECT_EQ(seen[3].subject, "vh.ROOM.h");
    EXPECT_EQ(seen[3].reply, "vh.ROOM.g.ABC");
    EXPECT_EQ(seen[3].payload, payload);
    EXPECT_EQ(seen[4].subject, "vh.ROOM.g.ABC");
    EXPECT_EQ(seen[4].reply, "");
    EXPECT_EQ(seen[4].payload, "abc");
    EXPECT_EQ(seen[5].subject, "a");
    EXPECT_EQ(seen[5].payload, "");
    EXPECT_EQ(seen[6].kind, net::NatsEvent::Pong);
    EXPECT_EQ(seen[7].kind, net::NatsEvent::Err);
  }
}

TEST(Nats, LinesThatCannotBeNatsBreakTheConnection) {
  const struct {
    const char* what;
    // The size 999999 must be refused from the MSG line alone, as no payload follows. The last
    // case fills the buffer without a line end, so the line could never be completed.
    std::string bytes;
  } cases[] = {
      {"an unknown verb", "HELLO\r\n"},
      {"a MSG without its size", "MSG a 1\r\n"},
      {"a MSG with too many words", "MSG a 1 b c 3\r\nabc\r\n"},
      {"a size that is not a number", "MSG a 1 x3\r\nabc\r\n"},
      {"a negative size", "MSG a 1 -3\r\nabc\r\n"},
      {"a size larger than the buffer", "MSG a 1 999999\r\n"},
      {"a payload longer than its size", "MSG a 1 2\r\nabc\r\n"},
      {"a payload not ended by its line end", "MSG a 1 2\r\nabXYPING\r\n"},
      {"an empty line", "\r\n"},
      {"a line that never ends", std::string(net::NatsReader::kCapacity, 'A')},
  };
  for (const auto& c : cases) {
    bool broken = false;
    Read(c.bytes, 5, &broken);
    EXPECT_TRUE(broken) << c.what;
  }
}

TEST(Nats, TheClientsLinesAreNatsLines) {
  net::NatsWriter writer;
  ASSERT_TRUE(writer.Connect("vardholm"));
  ASSERT_TRUE(writer.Subscribe("vh.ROOM.h", 1));
  const uint8_t payload[] = {'V', 'H', 1, 5, 1};
  ASSERT_TRUE(writer.Publish("vh.ROOM.h", "vh.ROOM.g.ABC", payload, sizeof payload));
  // A null reply leaves that word out of the line, and the size 2 sends only VH.
  ASSERT_TRUE(writer.Publish("vh.ROOM.g.ABC", nullptr, payload, 2));
  ASSERT_TRUE(writer.Pong());
  const std::string text(reinterpret_cast<const char*>(writer.Data()), writer.Size());
  EXPECT_EQ(text.substr(0, 8), "CONNECT ");
  EXPECT_NE(text.find("\"verbose\":false"), std::string::npos);
  const size_t sub = text.find("\r\nSUB vh.ROOM.h 1\r\n");
  ASSERT_NE(sub, std::string::npos);
  // Adding 2 steps over the CR LF that ends the CONNECT line, so the comparison starts at SUB and
  // covers everything after it.
  EXPECT_EQ(text.substr(sub + 2), "SUB vh.ROOM.h 1\r\n"
                                  "PUB vh.ROOM.h vh.ROOM.g.ABC 5\r\nVH\x01\x05\x01\r\n"
                                  "PUB vh.ROOM.g.ABC 2\r\nVH\r\n"
                                  "PONG\r\n");
  // What has left the buffer goes; what is left moves up.
  writer.Sent(sub + 2);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(writer.Data()), 17), "SUB vh.ROOM.h 1\r\n");
  // A full buffer refuses a message whole.
  net::NatsWriter full;
  uint8_t big[1000] = {};
  int taken = 0;
  while (full.Publish("s", nullptr, big, sizeof big)) ++taken;
  EXPECT_EQ(taken, static_cast<int>(net::NatsWriter::kCapacity / (sizeof big + 12)));
  EXPECT_LE(full.Size(), net::NatsWriter::kCapacity);
}

}  // namespace
