// Ad manager benchmarks: building one request (the stored consent read and the extras), and the
// path every level result takes when no interstitial is ready: the show that asks for the next
// unit, with the frame that hands the request to the simulated network's worker and back.
#include <benchmark/benchmark.h>

#include <memory>

#include "platform/ads/simulated_ads.h"
#include "platform/engine/app.h"
#include "platform/engine/registry.h"
#include "services/mob_ads_network.h"
#include "services/services_types.h"

namespace mr {
namespace {

struct AdsBench {
  AdsBench() : app((registerServiceTypes(types), types), {}) {
    SimulatedAdSettings s;
    s.loadSeconds = 3600;  // nothing ever finishes loading: every show asks for the next unit
    AdService::install(app, std::make_unique<SimulatedAdService>(app, s, 1));
    GameObject& o = app.world().create("MobAdsNetwork", nullptr, false);
    manager = &o.addComponent<MobAdsNetwork>();
    manager->InterstitialIds = {"unit/a", "unit/b", "unit/c"};
    o.setActive(true);
    manager->InitializeAds();
    app.frame(1.0 / 30);
  }
  TypeRegistry types;
  App app;
  MobAdsNetwork* manager = nullptr;
};

void BM_CreateAdRequest(benchmark::State& state) {
  AdsBench b;
  b.app.store().setInt("ConsentSet", 0);
  for (auto _ : state) benchmark::DoNotOptimize(b.manager->CreateAdRequest());
}
BENCHMARK(BM_CreateAdRequest);

void BM_ShowInterstitialNothingReadyAndAFrame(benchmark::State& state) {
  AdsBench b;
  for (auto _ : state) {
    b.manager->ShowInterstitial();
    b.app.frame(1.0 / 30);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ShowInterstitialNothingReadyAndAFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace mr
