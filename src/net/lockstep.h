// Lockstep for a match on two machines. Both programs run the same game;
// each tick runs only when the inputs of both players for that tick are
// known. A player's input is stamped with the tick `kInputDelay` ticks
// after the one on which it was made, and sent at once, so that the other
// side has it before it must run that tick; each side sends one frame a
// tick (empty when the player did nothing), which doubles as the proof
// that nothing else happened on it.
//
// Every frame carries the sender's checksum of the game's state after the
// tick `kInputDelay` before the frame's own; the receiver compares it with
// its own for that tick, so the two sides compare states on every tick
// (shots included) and a difference is found within a fifth of a second.
//
// Frames travel through a relay that may lose them when a connection
// breaks; every frame says up to which tick the sender has the other's
// frames, and what the other side has not acknowledged is sent again when
// asked (Unacknowledged).
//
// Nothing here reads the game or the network: the caller runs the ticks,
// applies the events and carries the messages.
#pragma once

#include <cstdint>

#include "net/protocol.h"

namespace net {

// 4 ticks: 200 ms, room for a round trip of 100 ms with jitter of as much
// again before a tick must wait.
constexpr uint32_t kInputDelay = 4;
// Frames and checksums kept: more than the frames that can be in flight
// (each side can be at most kInputDelay ticks ahead of the other).
constexpr uint32_t kRing = 64;

struct OwnedEvent {
  uint8_t seat;  // 1 host (left castle), 2 guest (right castle)
  InputEvent event;
};

class Lockstep {
 public:
  enum Receipt : uint8_t {
    Accepted,
    Duplicate,   // a frame already received, sent again: dropped quietly
    OutOfOrder,  // a tick after a missing one, or too far ahead: dropped
    BadAck,      // acknowledges frames never sent: dropped
  };

  void Start(uint8_t seat);
  uint8_t Seat() const { return seat_; }
  uint32_t Tick() const { return tick_; }  // ticks run so far: the next to run

  // Whether the next tick can run: the other's frame for it is here.
  bool CanRun() const;
  // Both players' events for the next tick, the host's first; returns how
  // many were written (at most 2 * kMaxFrameEvents).
  int EventsOfTick(OwnedEvent* out) const;
  // The tick has run, leaving the game with `checksum`; this side's events
  // made during it take effect kInputDelay ticks later. Returns the frame
  // to send.
  Message Ran(uint32_t checksum, const InputEvent* events, int count);

  Receipt Receive(const Message& frame);
  // Whether a checksum of the other side differed from this side's for
  // the same tick; once set it stays.
  bool StatesDiffer() const { return statesDiffer_; }
  // The frames sent that the other side has not acknowledged, oldest
  // first; returns how many (at most kRing).
  int Unacknowledged(Message* out, int max) const;
  // The last frame received (its tick + 1), 0 before any.
  uint32_t PeerNext() const { return peerNext_; }

 private:
  void Compare(uint32_t tick, uint32_t peerChecksum);

  uint8_t seat_ = 1;
  uint32_t tick_ = 0;
  uint32_t sentNext_ = kInputDelay;  // the tick of the next own frame
  uint32_t peerNext_ = kInputDelay;  // the tick of the next frame expected
  uint32_t peerAcked_ = kInputDelay;  // own frames below this tick are acknowledged
  bool statesDiffer_ = false;
  Message own_[kRing];
  Message peer_[kRing];
  uint32_t checksums_[kRing] = {};
};

// The game's state that both sides must agree on, as one number (FNV-1a
// over each field's value, byte by byte, so every build computes the same).
class Checksum {
 public:
  void Add(int64_t value, int bytes);
  uint32_t Value() const { return hash_; }

 private:
  uint32_t hash_ = 2166136261u;
};

}  // namespace net
