/*
 * Cuts the relay's byte stream into events in place, and builds the client's lines in a second
 * fixed buffer. The owner receives into the reader's Space, reports the count with Received and
 * calls Next until it returns false; an unfinished line or payload stays for the next round. In
 * the writer, lines queue up through Append until the owner has sent some of Data and says how
 * much with Sent.
 */
#include "net/nats.h"

#include <cstdio>
#include <cstring>

namespace net {

namespace {

// The space-separated words of a line, at most `max`.
int Words(const char* line, size_t length, const char** words, size_t* lengths, int max) {
  int n = 0;
  size_t i = 0;
  while (i < length) {
    while (i < length && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i == length) break;
    // A word too many is reported as max + 1, so the caller can tell a line of five words from a
    // longer one.
    if (n == max) return max + 1;
    words[n] = line + i;
    const size_t from = i;
    while (i < length && line[i] != ' ' && line[i] != '\t') ++i;
    lengths[n++] = i - from;
  }
  return n;
}

// `name` must be in capitals, because only the received word is raised: "msg" matches "MSG".
bool Is(const char* word, size_t length, const char* name) {
  if (length != std::strlen(name)) return false;
  for (size_t i = 0; i < length; ++i) {
    char c = word[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != name[i]) return false;
  }
  return true;
}

// A payload size: decimal digits only, and no more than the buffer holds.
bool Size(const char* word, size_t length, size_t& size) {
  // Six digits end at 999999, so the sum below cannot overflow.
  if (length == 0 || length > 6) return false;
  size = 0;
  for (size_t i = 0; i < length; ++i) {
    if (word[i] < '0' || word[i] > '9') return false;
    size = size * 10 + static_cast<size_t>(word[i] - '0');
  }
  return true;
}

}  // namespace

bool NatsReader::Next(NatsEvent& event) {
  event = NatsEvent{};
  if (broken_) return false;
  if (start_ == used_) {
    start_ = used_ = 0;
    return false;
  }
  const char* line = reinterpret_cast<const char*>(buffer_ + start_);
  const size_t available = used_ - start_;
  const void* lf = std::memchr(line, '\n', available);
  if (lf == nullptr) {
    // A line longer than the whole buffer can never end.
    if (start_ == 0 && used_ == kCapacity) broken_ = true;
    else if (start_ > 0) {
      // The unfinished line moves to the front, which frees the room behind it for the rest.
      std::memmove(buffer_, buffer_ + start_, available);
      used_ = available;
      start_ = 0;
    }
    return false;
  }
  size_t lineLength = static_cast<size_t>(static_cast<const char*>(lf) - line);
  const size_t consumed = lineLength + 1;
  if (lineLength > 0 && line[lineLength - 1] == '\r') --lineLength;
  const char* words[6];
  size_t lengths[6];
  const int n = Words(line, lineLength, words, lengths, 5);
  if (n == 0 || n > 5) {
    broken_ = true;
    return false;
  }
  if (Is(words[0], lengths[0], "MSG")) {
    // MSG <subject> <sid> [reply-to] <#bytes>
    if (n != 4 && n != 5) {
      broken_ = true;
      return false;
    }
    size_t size = 0;
    // 16384 - 512 leaves 15872 bytes for the payload and its CR LF, so the largest payload taken
    // is 15870 bytes.
    if (!Size(words[n - 1], lengths[n - 1], size) || size + 2 > kCapacity - 512) {
      broken_ = true;
      return false;
    }
    // start_ stays before the MSG line until the payload is whole, so the next call parses that
    // line again from its beginning.
    if (available < consumed + size + 2) {
      if (start_ > 0) {
        std::memmove(buffer_, buffer_ + start_, available);
        used_ = available;
        start_ = 0;
      }
      return false;  // the payload is still coming
    }
    const uint8_t* payload = buffer_ + start_ + consumed;
    // A payload may hold line ends of its own, so its end is found by the count; the CR LF there
    // confirms that count and stream agree.
    if (payload[size] != '\r' || payload[size + 1] != '\n') {
      broken_ = true;
      return false;
    }
    event.kind = NatsEvent::Msg;
    event.subject = words[1];
    event.subjectLength = lengths[1];
    if (n == 5) {
      event.reply = words[3];
      event.replyLength = lengths[3];
    } else {
      event.reply = "";
    }
    event.payload = payload;
    event.size = size;
    start_ += consumed + size + 2;
    return true;
  }
  start_ += consumed;
  if (Is(words[0], lengths[0], "PING")) event.kind = NatsEvent::Ping;
  else if (Is(words[0], lengths[0], "PONG")) event.kind = NatsEvent::Pong;
  else if (Is(words[0], lengths[0], "INFO")) event.kind = NatsEvent::Info;
  else if (Is(words[0], lengths[0], "+OK")) event.kind = NatsEvent::Ok;
  else if (Is(words[0], lengths[0], "-ERR")) event.kind = NatsEvent::Err;
  else {
    broken_ = true;
    return false;
  }
  return true;
}

bool NatsWriter::Append(const char* text, size_t length) {
  // used_ stays at or below kCapacity, so the subtraction cannot wrap.
  if (length > kCapacity - used_) return false;
  std::memcpy(buffer_ + used_, text, length);
  used_ += length;
  return true;
}

bool NatsWriter::Connect(const char* name) {
  char line[256];
  // snprintf returns the length it wanted to write, so an n of 256 or more means a cut line, which
  // is not queued.
  const int n = std::snprintf(line, sizeof line,
                              "CONNECT {\"verbose\":false,\"pedantic\":false,\"name\":\"%s\",\"lang\":\"c\","
                              "\"version\":\"1\",\"protocol\":1}\r\n",
                              name);
  return n > 0 && static_cast<size_t>(n) < sizeof line && Append(line, static_cast<size_t>(n));
}

bool NatsWriter::Subscribe(const char* subject, int sid) {
  char line[160];
  const int n = std::snprintf(line, sizeof line, "SUB %s %d\r\n", subject, sid);
  return n > 0 && static_cast<size_t>(n) < sizeof line && Append(line, static_cast<size_t>(n));
}

bool NatsWriter::Publish(const char* subject, const char* reply, const uint8_t* payload, size_t size) {
  char line[200];
  const int n = reply != nullptr && reply[0] != '\0'
                    ? std::snprintf(line, sizeof line, "PUB %s %s %zu\r\n", subject, reply, size)
                    : std::snprintf(line, sizeof line, "PUB %s %zu\r\n", subject, size);
  if (n <= 0 || static_cast<size_t>(n) >= sizeof line) return false;
  // Room for the line, the payload and the closing CR LF is checked before the first Append: after
  // half a PUB the server would take the following lines for payload.
  if (static_cast<size_t>(n) + size + 2 > kCapacity - used_) return false;
  Append(line, static_cast<size_t>(n));
  Append(reinterpret_cast<const char*>(payload), size);
  Append("\r\n", 2);
  return true;
}

bool NatsWriter::Ping() { return Append("PING\r\n", 6); }
bool NatsWriter::Pong() { return Append("PONG\r\n", 6); }

void NatsWriter::Sent(size_t count) {
  if (count >= used_) {
    used_ = 0;
    return;
  }
  // If 60 of 100 bytes have left, the last 40 move to the front; the two ranges may overlap, hence
  // memmove.
  std::memmove(buffer_, buffer_ + count, used_ - count);
  used_ -= count;
}

}  // namespace net
