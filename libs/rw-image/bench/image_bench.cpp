// Decode throughput of DXT5 pictures and of BC7 block images (on one thread
// and on the banded threads), each beside a reference decoder run on the same
// file in the same run: the system's Python imaging library, started as a
// child process that times its own decodes. The "vs_ref" counter is our rate
// over the reference rate.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "rw/image/block.hpp"
#include "rw/image/dds.hpp"

namespace {

using rw_image::Bytes;

Bytes random_bytes(std::size_t n, std::uint32_t seed) {
  Bytes out(n);
  std::uint32_t x = seed;
  for (auto& b : out) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b = static_cast<std::uint8_t>(x);
  }
  return out;
}

void put_u32(Bytes& o, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) o.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// A DDS file of FourCC blocks; with `dxgi` a DX10 header naming that format.
Bytes dds_file(const char* four_cc, std::uint32_t size, const Bytes& blocks, std::uint32_t dxgi = 0) {
  Bytes o{'D', 'D', 'S', ' '};
  for (std::uint32_t v : {124u, 0x81007u, size, size, 0u, 0u, 1u}) put_u32(o, v);
  for (int i = 0; i < 11; ++i) put_u32(o, 0);
  put_u32(o, 32);
  put_u32(o, 4);
  o.insert(o.end(), four_cc, four_cc + 4);
  for (std::uint32_t v : {0u, 0u, 0u, 0u, 0u, 0x1000u, 0u, 0u, 0u, 0u}) put_u32(o, v);
  if (dxgi != 0) {
    for (std::uint32_t v : {dxgi, 3u, 0u, 1u, 0u}) put_u32(o, v);
  }
  o.insert(o.end(), blocks.begin(), blocks.end());
  return o;
}

Bytes bc7_blocks(std::uint32_t size) {
  Bytes blocks = random_bytes(std::size_t{size / 4} * (size / 4) * 16, 7);
  for (std::size_t i = 0; i < blocks.size(); i += 16) {
    const unsigned mode = (i / 16) % 8;
    blocks[i] = static_cast<std::uint8_t>((blocks[i] & (0xFFu << (mode + 1))) | (1u << mode));
  }
  return blocks;
}

constexpr std::uint32_t kDxt5Size = 2048;
constexpr std::uint32_t kBc7Size = 4096;

const Bytes& dxt5_file() {
  static const Bytes file = dds_file("DXT5", kDxt5Size, random_bytes(std::size_t{kDxt5Size / 4} * (kDxt5Size / 4) * 16, 5));
  return file;
}
const Bytes& bc7_level() {
  static const Bytes blocks = bc7_blocks(kBc7Size);
  return blocks;
}

// Seconds per decode of the reference decoder, or a negative value when it
// cannot be run here.
double reference_seconds(const Bytes& file, const char* name) {
  const auto path = std::filesystem::temp_directory_path() / name;
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  const std::string cmd =
      "/usr/bin/python3 -c 'import io,sys,time\n"
      "from PIL import Image\n"
      "d=open(sys.argv[1],\"rb\").read()\n"
      "best=1e9\n"
      "for _ in range(3):\n"
      "  t=time.perf_counter(); im=Image.open(io.BytesIO(d)); im.load(); best=min(best,time.perf_counter()-t)\n"
      "print(best)' " + path.string() + " 2>/dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  double seconds = -1;
  if (p != nullptr) {
    if (std::fscanf(p, "%lf", &seconds) != 1) seconds = -1;
    pclose(p);
  }
  std::filesystem::remove(path);
  return seconds;
}

double g_ref_dxt5 = 0, g_ref_bc7 = 0;  // reference texels per second

void set_rates(benchmark::State& state, double texels, double reference) {
  state.counters["MPix/s"] = benchmark::Counter(texels / 1e6 * static_cast<double>(state.iterations()),
                                                benchmark::Counter::kIsRate);
  if (reference > 0) {
    // The rate divided by the reference rate, computed from the mean time.
    state.counters["vs_ref"] = benchmark::Counter(texels / reference * static_cast<double>(state.iterations()),
                                                  benchmark::Counter::kIsRate);
  }
}

// Runs the reference decoder on `file` and reports its rate; `rate` keeps
// it for the benchmarks that follow.
void reference(benchmark::State& state, const Bytes& file, const char* name, std::uint32_t size, double& rate) {
  const double s = reference_seconds(file, name);
  if (s <= 0) {
    state.SkipWithError("the reference decoder (python3 with PIL) is not available");
    return;
  }
  for (auto _ : state) state.SetIterationTime(s);
  const double texels = static_cast<double>(size) * size;
  rate = texels / s;
  set_rates(state, texels, 0);
}

void BM_RefDxt5(benchmark::State& state) {
  reference(state, dxt5_file(), "rw_image_bench_dxt5.dds", kDxt5Size, g_ref_dxt5);
}

void BM_Dxt5Decode(benchmark::State& state) {
  const auto dds = rw_image::Dds::parse(dxt5_file()).value();
  for (auto _ : state) benchmark::DoNotOptimize(dds.decode().value().rgba.data());
  set_rates(state, double{kDxt5Size} * kDxt5Size, g_ref_dxt5);
}

void BM_RefBc7(benchmark::State& state) {
  reference(state, dds_file("DX10", kBc7Size, bc7_level(), 98), "rw_image_bench_bc7.dds", kBc7Size, g_ref_bc7);
}

void BM_Bc7OneThread(benchmark::State& state) {
  // As decode_mip0 with one worker: a fresh zero-filled output each time.
  for (auto _ : state) {
    Bytes out(std::size_t{kBc7Size} * kBc7Size * 4, 0);
    (void)rw_image::decode_rows(rw_image::PixelFormat::bc7(), bc7_level(), kBc7Size, kBc7Size, out);
    benchmark::DoNotOptimize(out.data());
  }
  set_rates(state, double{kBc7Size} * kBc7Size, g_ref_bc7);
}

void BM_Bc7DecodeMip0(benchmark::State& state) {
  rw_image::BlockImage img;
  img.format = rw_image::PixelFormat::bc7();
  img.width = img.height = kBc7Size;
  img.levels.push_back({bc7_level(), kBc7Size, kBc7Size});
  for (auto _ : state) benchmark::DoNotOptimize(img.decode_mip0().value().rgba.data());
  state.counters["threads"] = static_cast<double>(rw_image::decode_workers(kBc7Size, kBc7Size));
  set_rates(state, double{kBc7Size} * kBc7Size, g_ref_bc7);
}

}  // namespace

BENCHMARK(BM_RefDxt5)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Dxt5Decode)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RefBc7)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Bc7OneThread)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Bc7DecodeMip0)->Unit(benchmark::kMillisecond)->UseRealTime();
