// Lockstep between two sides joined by a simulated relay that delays,
// loses and repeats frames: both sides run the same ticks with the same
// inputs, no side runs ahead of what it knows, a difference of state is
// found on both sides, and frames lost are sent again until they arrive.
#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "net/lockstep.h"

namespace {

using net::Lockstep;
using net::Message;

// A side: its lockstep and a toy game whose state is every event applied,
// in order, with the tick it was applied on.
struct Side {
  Lockstep lockstep;
  std::vector<uint64_t> applied;  // tick << 24 | seat << 20 | x
  uint32_t state = 0;
  bool corrupt = false;  // from the next tick on, this side's state drifts
  std::vector<net::InputEvent> pending;

  bool Step(std::deque<Message>& out) {
    if (!lockstep.CanRun()) return false;
    net::OwnedEvent events[2 * net::kMaxFrameEvents];
    const int n = lockstep.EventsOfTick(events);
    for (int i = 0; i < n; ++i) {
      applied.push_back(uint64_t{lockstep.Tick()} << 24 | uint64_t{events[i].seat} << 20 | events[i].event.x);
      state = state * 31 + events[i].event.x + events[i].seat;
    }
    if (corrupt) ++state;
    out.push_back(lockstep.Ran(state, pending.data(), static_cast<int>(pending.size())));
    pending.clear();
    return true;
  }
};

// Frames in flight, each delivered `delay` steps after it was sent.
struct Wire {
  std::deque<Message> sent;
  std::deque<std::pair<int, Message>> flying;
  void Carry(int now, int delay) {
    while (!sent.empty()) {
      flying.push_back({now + delay, sent.front()});
      sent.pop_front();
    }
  }
  void Deliver(int now, Side& to, bool lose = false) {
    while (!flying.empty() && flying.front().first <= now) {
      if (!lose) to.lockstep.Receive(flying.front().second);
      flying.pop_front();
    }
  }
};

// The guest's clicks are at x = the step + kGuestMark, the host's at x =
// the step.
constexpr int kGuestMark = 1000;

// Runs both sides for `steps` steps; each player clicks on the steps
// listed.
void Play(Side& host, Side& guest, int steps, int delay, const std::vector<int>& hostClicks,
         const std::vector<int>& guestClicks, int loseFrom = -1, int loseTo = -1) {
  Wire toGuest, toHost;
  for (int now = 0; now < steps; ++now) {
    for (int c : hostClicks)
      if (c == now) host.pending.push_back({net::Click, static_cast<uint16_t>(now), 0});
    for (int c : guestClicks)
      if (c == now) guest.pending.push_back({net::Click, static_cast<uint16_t>(now + kGuestMark), 0});
    const bool lose = now >= loseFrom && now < loseTo;
    host.Step(toGuest.sent);
    guest.Step(toHost.sent);
    toGuest.Carry(now, delay);
    toHost.Carry(now, delay);
    toGuest.Deliver(now, guest, lose);
    toHost.Deliver(now, host, lose);
    if (!lose && now % 10 == 9) {
      // Stalled sides send again what was not acknowledged.
      Message frames[net::kRing];
      for (int i = 0, n = host.lockstep.Unacknowledged(frames, net::kRing); i < n; ++i) guest.lockstep.Receive(frames[i]);
      for (int i = 0, n = guest.lockstep.Unacknowledged(frames, net::kRing); i < n; ++i) host.lockstep.Receive(frames[i]);
    }
  }
}

TEST(Lockstep, BothSidesApplyEveryInputOnItsStampedTickAtAnyDelay) {
  // Delays in steps of 50 ms: none, half the input delay, all of it, more
  // than it (the sides then wait for each other).
  for (int delay : {0, 2, 4, 7}) {
    Side host, guest;
    host.lockstep.Start(1);
    guest.lockstep.Start(2);
    Play(host, guest, 200, delay, {3, 50, 51, 120}, {10, 50, 130});
    EXPECT_EQ(host.applied, guest.applied) << "delay " << delay;
    ASSERT_EQ(host.applied.size(), 7u) << "delay " << delay;
    // Both clicked at step 50: without delay on the same tick, where the
    // host's comes first.
    std::vector<uint64_t> fifty;
    for (uint64_t a : host.applied) {
      const uint64_t x = a & 0xFFFFF, seat = (a >> 20) & 0xF;
      EXPECT_EQ(seat, x < kGuestMark ? 1u : 2u) << "a click of one player applied as the other's";
      if (x % kGuestMark == 50) fifty.push_back(a);
    }
    ASSERT_EQ(fifty.size(), 2u);
    if (delay == 0) {
      const uint64_t tick = fifty[0] >> 24;
      EXPECT_EQ(fifty[0], tick << 24 | 1u << 20 | 50);
      EXPECT_EQ(fifty[1], tick << 24 | 2u << 20 | (50 + kGuestMark));
    }
    EXPECT_FALSE(host.lockstep.StatesDiffer());
    EXPECT_FALSE(guest.lockstep.StatesDiffer());
    // Neither side is ever more than the input delay ahead of the other.
    const int64_t gap = int64_t{host.lockstep.Tick()} - guest.lockstep.Tick();
    EXPECT_LE(gap < 0 ? -gap : gap, int64_t{net::kInputDelay}) << "delay " << delay;
  }
}

TEST(Lockstep, AnInputTakesEffectTheInputDelayAfterTheTickItWasMadeOn) {
  Side host, guest;
  host.lockstep.Start(1);
  guest.lockstep.Start(2);
  Play(host, guest, 40, 0, {5}, {});
  ASSERT_EQ(host.applied.size(), 1u);
  EXPECT_EQ(host.applied[0] >> 24, 5u + net::kInputDelay);
}

TEST(Lockstep, ASideWithoutTheOthersFramesStopsAfterTheInputDelay) {
  Lockstep alone;
  alone.Start(1);
  std::deque<Message> out;
  int ran = 0;
  for (int i = 0; i < 50 && alone.CanRun(); ++i, ++ran) alone.Ran(0, nullptr, 0);
  EXPECT_EQ(ran, static_cast<int>(net::kInputDelay));
}

TEST(Lockstep, FramesLostForASecondAreSentAgainAndTheMatchGoesOn) {
  Side host, guest;
  host.lockstep.Start(1);
  guest.lockstep.Start(2);
  Play(host, guest, 300, 1, {30, 60, 200}, {45, 210}, 40, 60);
  EXPECT_EQ(host.applied, guest.applied);
  EXPECT_EQ(host.applied.size(), 5u);
  EXPECT_GT(host.lockstep.Tick(), 250u);
}

TEST(Lockstep, ADifferenceOfStateIsFoundOnBothSides) {
  for (int delay : {0, 3}) {
    Side host, guest;
    host.lockstep.Start(1);
    guest.lockstep.Start(2);
    Play(host, guest, 30, delay, {5}, {});
    ASSERT_FALSE(host.lockstep.StatesDiffer());
    guest.corrupt = true;
    Play(host, guest, 30, delay, {}, {});
    EXPECT_TRUE(host.lockstep.StatesDiffer()) << "delay " << delay;
    EXPECT_TRUE(guest.lockstep.StatesDiffer()) << "delay " << delay;
    EXPECT_FALSE(host.lockstep.CanRun());
  }
}

TEST(Lockstep, FramesOutOfOrderAheadOrAcknowledgingTheFutureAreDropped) {
  Lockstep side;
  side.Start(2);
  auto frame = [](uint32_t tick, uint32_t ack) {
    Message m;
    m.kind = net::Frame;
    m.tick = tick;
    m.ack = ack;
    return m;
  };
  const uint32_t d = net::kInputDelay;
  struct Case {
    const char* what;
    Message frame;
    Lockstep::Receipt receipt;
  } cases[] = {
      {"a tick before the first", frame(d - 1, d - 1), Lockstep::Duplicate},
      {"a tick after a missing one", frame(d + 1, d - 1), Lockstep::OutOfOrder},
      {"an ack of a frame never sent", frame(d, d), Lockstep::BadAck},
      {"an ack below the first frame", frame(d, 0), Lockstep::BadAck},
      {"the first frame", frame(d, d - 1), Lockstep::Accepted},
      {"the first frame again", frame(d, d - 1), Lockstep::Duplicate},
      {"the next", frame(d + 1, d - 1), Lockstep::Accepted},
  };
  for (const Case& c : cases) EXPECT_EQ(side.Receive(c.frame), c.receipt) << c.what;
  // A side may not be more than twice the delay ahead of this one.
  Lockstep fresh;
  fresh.Start(1);
  for (uint32_t t = d; t <= 3 * d; ++t) {
    const Lockstep::Receipt r = fresh.Receive(frame(t, d - 1));
    EXPECT_EQ(r, t <= 2 * d ? Lockstep::Accepted : Lockstep::OutOfOrder) << "tick " << t;
    if (r != Lockstep::Accepted) break;
  }
}

TEST(Lockstep, TheChecksumDependsOnEveryByteOfEveryValue) {
  auto sum = [](int64_t a, int64_t b) {
    net::Checksum c;
    c.Add(a, 4);
    c.Add(b, 1);
    return c.Value();
  };
  EXPECT_NE(sum(1, 0), sum(0, 1));
  EXPECT_NE(sum(0x100, 0), sum(1, 0));
  EXPECT_NE(sum(0x1000000, 0), sum(0, 0));
  EXPECT_NE(sum(-1, 0), sum(0xFFFFFF, 0));
  EXPECT_EQ(sum(0x12345678, 9), sum(0x12345678, 9));
}

}  // namespace
