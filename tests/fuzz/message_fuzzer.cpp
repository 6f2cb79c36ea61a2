// libFuzzer target: the reader of the messages the other program sends, and
// the reader of the relay's NATS lines they arrive in, on any bytes. A
// message is read or refused without reading outside it, and what is read
// lies in its bounds; what the NATS reader hands out lies in its buffer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "net/nats.h"
#include "net/protocol.h"

namespace {
net::NatsReader reader;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A copy of exactly the input's size, so that a read past it is caught.
  const std::vector<uint8_t> bytes(data, data + size);
  const int width = 1024, height = 768;
  net::Message message;
  const net::DecodeResult result = net::Decode(bytes.data(), bytes.size(), width, height, message);
  if (result == net::Decoded) {
    if (message.kind < net::Hello || message.kind > net::Bye) std::abort();
    if (message.count > net::kMaxFrameEvents) std::abort();
    for (int i = 0; i < message.count; ++i)
      if (message.events[i].x >= width || message.events[i].y >= height) std::abort();
    // What is read is written back byte for byte.
    uint8_t again[net::kMaxMessageSize];
    const size_t n = net::Encode(message, again);
    if (n != bytes.size() || std::memcmp(again, bytes.data(), n) != 0) std::abort();
  }
  // The same bytes as what the relay sends, in two pieces.
  reader.Reset();
  const size_t half = size / 2;
  for (const auto& piece : {std::make_pair(size_t{0}, half), std::make_pair(half, size - half)}) {
    if (piece.second == 0) continue;
    if (piece.second > reader.SpaceLeft()) break;
    std::memcpy(reader.Space(), bytes.data() + piece.first, piece.second);
    reader.Received(piece.second);
    net::NatsEvent event;
    while (reader.Next(event)) {
      if (event.kind != net::NatsEvent::Msg) continue;
      if (event.size > net::NatsReader::kCapacity) std::abort();
      volatile uint8_t sink = 0;
      for (size_t i = 0; i < event.size; ++i) sink = sink ^ event.payload[i];
      for (size_t i = 0; i < event.subjectLength; ++i) sink = sink ^ static_cast<uint8_t>(event.subject[i]);
      for (size_t i = 0; i < event.replyLength; ++i) sink = sink ^ static_cast<uint8_t>(event.reply[i]);
    }
    if (reader.Broken()) break;
  }
  return 0;
}
