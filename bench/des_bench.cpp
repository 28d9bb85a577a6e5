// DES and two-key triple-DES ECB throughput of CipherForward against OpenSSL's DES.
// Both sides derive their key schedules on every call, as CipherForward always does, so the
// one-block case measures mostly the key schedule and the large cases the block function.
// Goal: ours at least 0.7 x OpenSSL for both.

// OpenSSL 3 marks the low-level DES calls deprecated; they are the fair per-block reference.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/des.h>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "readerlib/BlockCipher.h"

namespace {

constexpr std::uint8_t kKey[16] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF,
                                   0xFE, 0xDC, 0xBA, 0x98, 0x76, 0x54, 0x32, 0x10};

std::vector<std::uint8_t> Data(benchmark::State& state) {
  return std::vector<std::uint8_t>(static_cast<std::size_t>(state.range(0)), 0x5A);
}

void Report(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

void OursDes(benchmark::State& state) {
  std::vector<std::uint8_t> data = Data(state);
  const int count = static_cast<int>(data.size());
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        tw::CipherForward(tw::kCipherEcb, kKey, data.data(), count, data.data()));
  }
  Report(state);
}

void OursTripleDes(benchmark::State& state) {
  std::vector<std::uint8_t> data = Data(state);
  const int count = static_cast<int>(data.size());
  for (auto _ : state) {
    benchmark::DoNotOptimize(tw::CipherForward(tw::kCipherEcb | tw::kCipherTripleDes, kKey,
                                               data.data(), count, data.data()));
  }
  Report(state);
}

void OpenSslSchedule(const std::uint8_t* key, DES_key_schedule* schedule) {
  DES_cblock block;
  for (int i = 0; i < 8; ++i) block[i] = key[i];
  DES_set_key_unchecked(&block, schedule);
}

void OpenSslDes(benchmark::State& state) {
  std::vector<std::uint8_t> data = Data(state);
  for (auto _ : state) {
    DES_key_schedule schedule;
    OpenSslSchedule(kKey, &schedule);
    for (std::size_t i = 0; i + 8 <= data.size(); i += 8) {
      auto* block = reinterpret_cast<DES_cblock*>(data.data() + i);
      DES_ecb_encrypt(block, block, &schedule, DES_ENCRYPT);
    }
    benchmark::DoNotOptimize(data.data());
  }
  Report(state);
}

void OpenSslTripleDes(benchmark::State& state) {
  std::vector<std::uint8_t> data = Data(state);
  for (auto _ : state) {
    DES_key_schedule k1;
    DES_key_schedule k2;
    OpenSslSchedule(kKey, &k1);
    OpenSslSchedule(kKey + 8, &k2);
    for (std::size_t i = 0; i + 8 <= data.size(); i += 8) {
      auto* block = reinterpret_cast<DES_cblock*>(data.data() + i);
      DES_ecb3_encrypt(block, block, &k1, &k2, &k1, DES_ENCRYPT);
    }
    benchmark::DoNotOptimize(data.data());
  }
  Report(state);
}

// One block, a DESFire frame, and a firmware-image chunk.
void Sizes(benchmark::internal::Benchmark* b) { b->Arg(8)->Arg(64)->Arg(4096); }

}  // namespace

BENCHMARK(OursDes)->Apply(Sizes);
BENCHMARK(OpenSslDes)->Apply(Sizes);
BENCHMARK(OursTripleDes)->Apply(Sizes);
BENCHMARK(OpenSslTripleDes)->Apply(Sizes);

BENCHMARK_MAIN();
