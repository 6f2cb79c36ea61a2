/*
 * Keeps the ring buffers and counters that let two programs run the same ticks on the same inputs.
 * The caller asks CanRun, takes EventsOfTick, runs the tick and reports it to Ran, and hands
 * Receive whatever comes in between. An own frame is numbered kInputDelay past the tick just run:
 * running tick 10 makes frame 14, which carries the checksum of tick 10.
 */
#include "net/lockstep.h"

namespace net {

void Lockstep::Start(uint8_t seat) {
  *this = Lockstep{};
  seat_ = seat;
}

bool Lockstep::CanRun() const { return !statesDiffer_ && (tick_ < kInputDelay || tick_ < peerNext_); }

int Lockstep::EventsOfTick(OwnedEvent* out) const {
  int n = 0;
  // No frame exists for ticks 0 to 3, since both sides number theirs from kInputDelay.
  if (tick_ < kInputDelay) return 0;
  const Message* frames[2] = {&own_[tick_ % kRing], &peer_[tick_ % kRing]};
  if (seat_ == 2) {
    frames[0] = &peer_[tick_ % kRing];
    frames[1] = &own_[tick_ % kRing];
  }
  for (int s = 0; s < 2; ++s) {
    const Message& frame = *frames[s];
    if (frame.tick != tick_) continue;
    for (int i = 0; i < frame.count; ++i) out[n++] = OwnedEvent{static_cast<uint8_t>(s + 1), frame.events[i]};
  }
  return n;
}

Message Lockstep::Ran(uint32_t checksum, const InputEvent* events, int count) {
  checksums_[tick_ % kRing] = checksum;
  // The other side's checksum for this tick may have come already.
  const uint32_t later = tick_ + kInputDelay;
  // Whichever side's checksum comes last triggers the comparison: here when the peer ran the tick
  // first, in Receive when this side did.
  if (later < peerNext_ && peer_[later % kRing].tick == later) Compare(tick_, peer_[later % kRing].checksum);
  Message frame;
  frame.kind = Frame;
  frame.tick = sentNext_;
  frame.ack = peerNext_ - 1;
  frame.checksum = checksum;
  frame.count = static_cast<uint8_t>(count > kMaxFrameEvents ? kMaxFrameEvents : count);
  for (int i = 0; i < frame.count; ++i) frame.events[i] = events[i];
  own_[sentNext_ % kRing] = frame;
  ++sentNext_;
  ++tick_;
  return frame;
}

Lockstep::Receipt Lockstep::Receive(const Message& frame) {
  if (frame.tick < peerNext_) return Duplicate;
  // The other side runs a tick only with this side's frame for it, so its
  // frames are at most 2 * kInputDelay ticks past this side's ticks.
  if (frame.tick != peerNext_ || frame.tick > tick_ + 2 * kInputDelay) return OutOfOrder;
  // The first test also stops an ack of 0xFFFFFFFF, so the ack + 1 after it cannot wrap to 0.
  if (frame.ack >= sentNext_ || frame.ack + 1 < kInputDelay) return BadAck;
  peer_[frame.tick % kRing] = frame;
  ++peerNext_;
  if (frame.ack + 1 > peerAcked_) peerAcked_ = frame.ack + 1;
  const uint32_t ran = frame.tick - kInputDelay;
  if (ran < tick_) Compare(ran, frame.checksum);
  return Accepted;
}

void Lockstep::Compare(uint32_t tick, uint32_t peerChecksum) {
  if (checksums_[tick % kRing] != peerChecksum) statesDiffer_ = true;
}

int Lockstep::Unacknowledged(Message* out, int max) const {
  int n = 0;
  for (uint32_t t = peerAcked_; t < sentNext_ && n < max; ++t) out[n++] = own_[t % kRing];
  return n;
}

void Checksum::Add(int64_t value, int bytes) {
  // Takes the low byte first by shifting, so the result does not depend on the machine's byte
  // order.
  for (int i = 0; i < bytes; ++i) {
    hash_ ^= static_cast<uint8_t>(static_cast<uint64_t>(value) >> (8 * i));
    hash_ *= 16777619u;
  }
}

}  // namespace net
