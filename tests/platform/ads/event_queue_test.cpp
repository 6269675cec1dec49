// The queue that carries advert events from the network's worker thread to the main loop, and the
// worker itself, under several threads at once. This file is also built on its own with
// ThreadSanitizer (milkrun-tsan-tests), which fails the run on any data race.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/ads/event_queue.h"
#include "platform/ads/sim_network.h"

namespace mr {
namespace {

struct Item {
  int producer;
  int n;
  std::string payload;  // something that owns memory, so a race on it is visible
};

TEST(EventQueueTest, ItemsFromManyThreadsArriveOnceEachAndInTheirOrder) {
  constexpr int kProducers = 4;
  constexpr int kEach = 5000;
  EventQueue<Item> q;
  std::vector<std::thread> producers;
  for (int p = 0; p < kProducers; ++p)
    producers.emplace_back([&q, p] {
      for (int i = 0; i < kEach; ++i) q.push(Item{p, i, std::to_string(i)});
    });

  // The main loop's side: drain while the producers are still pushing.
  std::vector<int> next(kProducers, 0);
  int received = 0;
  while (received < kProducers * kEach) {
    for (Item& item : q.drain()) {
      ASSERT_EQ(item.n, next[item.producer]) << "producer " << item.producer << " out of order";
      ASSERT_EQ(item.payload, std::to_string(item.n));
      ++next[item.producer];
      ++received;
    }
    std::this_thread::yield();
  }
  for (auto& t : producers) t.join();
  EXPECT_TRUE(q.drain().empty());
  EXPECT_EQ(q.size(), 0u);
}

TEST(EventQueueTest, WaitingTakerGetsEverythingThenWakesOnClose) {
  EventQueue<int> q;
  std::atomic<long> sum{0};
  std::atomic<int> count{0};
  std::thread taker([&] {
    while (auto v = q.waitPop()) {
      sum += *v;
      ++count;
    }
  });
  std::vector<std::thread> producers;
  for (int p = 0; p < 3; ++p)
    producers.emplace_back([&q] {
      for (int i = 1; i <= 1000; ++i) q.push(i);
    });
  for (auto& t : producers) t.join();
  q.close();
  taker.join();  // would hang if close did not wake it
  EXPECT_EQ(count.load(), 3000);
  EXPECT_EQ(sum.load(), 3L * 500500);
  EXPECT_FALSE(q.push(1)) << "a closed queue takes nothing more";
  EXPECT_TRUE(q.closed());
}

// The network's answers reach the main loop only through advanceTo: nothing is waiting before, and
// everything due is there after, on the frame it fell due.
TEST(SimulatedAdNetworkTest, EventsFallDueOnTheFrameTheirTimeIsReached) {
  SimulatedAdSettings s;
  s.loadSeconds = 0.5;
  s.showSeconds = 1.0;
  SimulatedAdNetwork net(s, 3);
  const double dt = 1.0 / 30;
  double now = 0;
  net.initialize(now);
  net.load(1, now);
  net.load(2, now, "refused");
  net.load(3, now);
  net.cancel(3);
  std::vector<std::pair<int, AdNetworkEvent>> got;  // frame, event
  for (int frame = 1; frame <= 60; ++frame) {
    now += dt;
    if (net.needsAdvance(now)) net.advanceTo(now, true);
    for (AdNetworkEvent& e : net.takeEvents()) got.emplace_back(frame, e);
    if (frame == 20) net.show(1, AdKind::Rewarded, now);  // as the game would, after the events
  }
  ASSERT_EQ(got.size(), 6u) << "the cancelled ad 3 must not appear";
  EXPECT_EQ(got[0].first, 1);
  EXPECT_EQ(got[0].second.kind, AdEventKind::Initialized);
  EXPECT_TRUE(got[0].second.ready);
  EXPECT_EQ(got[1].first, 15);
  EXPECT_EQ(got[1].second.kind, AdEventKind::Loaded);
  EXPECT_EQ(got[2].first, 15);
  EXPECT_EQ(got[2].second.kind, AdEventKind::FailedToLoad);
  EXPECT_EQ(got[2].second.message, "refused");
  EXPECT_EQ(got[3].first, 21) << "a show raises its first event on the next advance";
  EXPECT_EQ(got[3].second.kind, AdEventKind::Opening);
  EXPECT_EQ(got[4].first, 50);
  EXPECT_EQ(got[4].second.kind, AdEventKind::EarnedReward);
  EXPECT_EQ(got[5].first, 50);
  EXPECT_EQ(got[5].second.kind, AdEventKind::Closed);
}

TEST(SimulatedAdNetworkTest, CancelledAdvertsRaiseNothingAndIdleFramesNeedNoAdvance) {
  SimulatedAdNetwork net(SimulatedAdSettings{}, 3);
  net.load(5, 0);
  net.cancel(5);
  net.advanceTo(0.1, true);
  EXPECT_FALSE(net.needsAdvance(0.2)) << "nothing posted and nothing due";
  net.advanceTo(10, true);
  EXPECT_TRUE(net.takeEvents().empty());
}

// The main loop posts calls and advances while a second app's network runs beside it: two workers,
// two main threads, one process.
TEST(SimulatedAdNetworkTest, TwoAppsOnTwoThreadsSeeTheSameAnswersForTheSameSeed) {
  auto run = [](std::vector<AdEventKind>& out) {
    SimulatedAdSettings s;
    s.fill = 0.5;
    s.loadSeconds = 0;
    SimulatedAdNetwork net(s, 99);
    double now = 0;
    for (int i = 0; i < 300; ++i) {
      net.load(static_cast<std::uint64_t>(i + 1), now);
      now += 0.01;
      net.advanceTo(now, true);
      for (const AdNetworkEvent& e : net.takeEvents()) out.push_back(e.kind);
    }
  };
  std::vector<AdEventKind> a, b;
  std::thread ta([&] { run(a); });
  std::thread tb([&] { run(b); });
  ta.join();
  tb.join();
  ASSERT_EQ(a.size(), 300u);
  EXPECT_EQ(a, b);
  const auto filled = std::count(a.begin(), a.end(), AdEventKind::Loaded);
  EXPECT_GT(filled, 100);
  EXPECT_LT(filled, 200);
}

}  // namespace
}  // namespace mr
