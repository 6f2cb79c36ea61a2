// The few lines of NATS's text protocol the game speaks to its relay: the
// client's CONNECT, SUB, PUB, PING and PONG, and the server's INFO, MSG,
// PING, PONG, +OK and -ERR. (No library: Debian packages no C client of
// NATS that builds for mingw-w64 and Emscripten alike, and the game needs
// a dozen lines of it.)
//
// NatsReader cuts the bytes the server sends into those lines, with a
// message's payload after its MSG line; NatsWriter appends the client's
// lines to a buffer. Both work in fixed buffers: nothing is allocated.
#pragma once

#include <cstddef>
#include <cstdint>

namespace net {

struct NatsEvent {
  enum Kind : uint8_t { None, Info, Msg, Ping, Pong, Ok, Err } kind = None;
  // Msg: the subject, the reply subject (empty when none) and the payload,
  // pointing into the reader's buffer until the next call of Next.
  const char* subject = nullptr;
  size_t subjectLength = 0;
  const char* reply = nullptr;
  size_t replyLength = 0;
  const uint8_t* payload = nullptr;
  size_t size = 0;
};

class NatsReader {
 public:
  static constexpr size_t kCapacity = 16384;
  // Where the next received bytes go, and how many fit.
  uint8_t* Space() { return buffer_ + used_; }
  size_t SpaceLeft() const { return kCapacity - used_; }
  void Received(size_t count) { used_ += count; }
  // The next whole line (with its payload) received; false when none is
  // whole yet. A line the reader cannot make sense of, or one longer than
  // its buffer, makes `broken` true: the connection must be dropped.
  bool Next(NatsEvent& event);
  bool Broken() const { return broken_; }
  void Reset() { used_ = start_ = 0; broken_ = false; }

 private:
  uint8_t buffer_[kCapacity];
  size_t used_ = 0;   // bytes received
  size_t start_ = 0;  // bytes already handed out
  bool broken_ = false;
};

class NatsWriter {
 public:
  static constexpr size_t kCapacity = 16384;
  // Each returns false (and writes nothing) when the buffer has no room.
  bool Connect(const char* name);
  bool Subscribe(const char* subject, int sid);
  bool Publish(const char* subject, const char* reply, const uint8_t* payload, size_t size);
  bool Ping();
  bool Pong();
  const uint8_t* Data() const { return buffer_; }
  size_t Size() const { return used_; }
  // `count` bytes have left: the rest moves to the front.
  void Sent(size_t count);
  void Reset() { used_ = 0; }

 private:
  bool Append(const char* text, size_t length);
  uint8_t buffer_[kCapacity];
  size_t used_ = 0;
};

}  // namespace net
