// What the network adds to a tick of a match on two machines, on one side:
// the tick's frame made (lockstep, the message's bytes, its NATS line),
// written to a connected socket, and the other side's frame of the same
// tick read back from one, cut out of its NATS line, checked and taken in
// by the lockstep. A loopback socket pair stands for the relay, so the two
// system calls of each way are in the figure; the relay's own time is not.
#include <benchmark/benchmark.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "net/lockstep.h"
#include "net/nats.h"
#include "net/protocol.h"

namespace {

void BM_NetworkOfATick(benchmark::State& state) {
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) {
    state.SkipWithError("no socket pair");
    return;
  }
  net::Lockstep host, guest;
  host.Start(1);
  guest.Start(2);
  net::NatsWriter writer;
  net::NatsReader reader;
  const char* subject = "vh.7K3M9QXTA2B4C.g.ABCDEF";
  const net::InputEvent move = {net::PointerMove, 500, 400};
  uint32_t checksum = 1;
  for (auto _ : state) {
    // This side's tick: its frame to the relay.
    const net::Message frame = host.Ran(checksum++, &move, 1);
    uint8_t bytes[net::kMaxMessageSize];
    const size_t size = net::Encode(frame, bytes);
    writer.Publish(subject, nullptr, bytes, size);
    if (send(pair[0], writer.Data(), writer.Size(), 0) != static_cast<ssize_t>(writer.Size())) break;
    writer.Sent(writer.Size());
    // The other side's frame of the same tick, as the relay delivers it.
    const net::Message theirs = guest.Ran(frame.checksum, nullptr, 0);
    char line[64];
    const size_t theirSize = net::Encode(theirs, bytes);
    const int n = snprintf(line, sizeof line, "MSG %s 1 %zu\r\n", subject, theirSize);
    char wire[128];
    std::memcpy(wire, line, static_cast<size_t>(n));
    std::memcpy(wire + n, bytes, theirSize);
    std::memcpy(wire + n + theirSize, "\r\n", 2);
    if (write(pair[1], wire, static_cast<size_t>(n) + theirSize + 2) < 0) break;
    char drain[256];
    if (read(pair[1], drain, sizeof drain) < 0) break;  // what this side sent, gone to the relay
    const ssize_t got = recv(pair[0], reader.Space(), reader.SpaceLeft(), 0);
    if (got <= 0) break;
    reader.Received(static_cast<size_t>(got));
    net::NatsEvent event;
    while (reader.Next(event)) {
      net::Message message;
      if (net::Decode(event.payload, event.size, 1024, 768, message) == net::Decoded) host.Receive(message);
    }
    guest.Receive(frame);
  }
  if (host.StatesDiffer()) state.SkipWithError("the states differ");
  close(pair[0]);
  close(pair[1]);
}
BENCHMARK(BM_NetworkOfATick);

}  // namespace

BENCHMARK_MAIN();
