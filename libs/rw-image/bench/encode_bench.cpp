// Encode throughput: the BC7 driver with our compressor for each profile, on
// one thread and on every processor, beside a reference run in the same
// process of the single-pass mode 5 block encoder over the same picture
// ("vs_mode5" is our rate over the reference rate). "psnr_db" and
// "mode5_psnr_db" are the quality of each output against the source, so the
// ratio reads as cost at the quality each reaches. DXT1 and DXT5 DDS writing
// with mips.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <thread>

#include "../tests/pictures.hpp"
#include "rw/image/bc7_encoder.hpp"
#include "rw/image/bc_encode.hpp"
#include "rw/image/block.hpp"
#include "rw/image/dds_write.hpp"

namespace {

using rw_image::Bytes;
namespace bc = rw_image::bc_encode;

// A picture with smooth, edged, noisy and cut-out quarters.
const Bytes& picture(std::uint32_t size) {
  static std::map<std::uint32_t, Bytes> cache;
  auto [it, fresh] = cache.try_emplace(size);
  if (fresh) {
    const std::uint32_t half = size / 2;
    const pictures::Kind kinds[4] = {pictures::Kind::Waves, pictures::Kind::Stripes, pictures::Kind::Gradient,
                                     pictures::Kind::Cutout};
    it->second.resize(std::size_t{size} * size * 4);
    for (int q = 0; q < 4; ++q) {
      Bytes part = pictures::make(kinds[q], half, half);
      const std::uint32_t ox = (q % 2) * half, oy = (q / 2) * half;
      for (std::uint32_t y = 0; y < half; ++y) {
        std::copy_n(&part[std::size_t{y} * half * 4], std::size_t{half} * 4,
                    &it->second[((std::size_t{oy} + y) * size + ox) * 4]);
      }
    }
  }
  return it->second;
}

// The PSNR of BC7 blocks decoded against the source picture.
double block_psnr(const Bytes& px, const Bytes& blocks, std::uint32_t size, bool alpha) {
  rw_image::BlockImage image;
  image.levels.push_back({blocks, size, size});
  image.format = rw_image::PixelFormat::bc7();
  image.width = image.height = size;
  return pictures::psnr(px, image.decode_mip0().value().rgba, alpha ? 4 : 3);
}

struct Reference {
  double seconds_per_mpix = 0;
  double psnr_db = 0;
};

// The mode 5 encoder over the whole picture, one thread: seconds per
// megatexel, and the quality of its blocks.
Reference mode5_reference(const Bytes& px, std::uint32_t size, bool alpha) {
  Bytes blocks(std::size_t{size / 4} * (size / 4) * 16);
  const auto start = std::chrono::steady_clock::now();
  for (std::uint32_t by = 0; by < size / 4; ++by) {
    for (std::uint32_t bx = 0; bx < size / 4; ++bx) {
      bc::Texels16 t{};
      for (std::uint32_t k = 0; k < 16; ++k) {
        const std::size_t at = ((std::size_t{by} * 4 + k / 4) * size + bx * 4 + k % 4) * 4;
        t[k] = {px[at], px[at + 1], px[at + 2], px[at + 3]};
      }
      const auto block = bc::mode5_block(t);
      std::copy(block.begin(), block.end(), &blocks[(std::size_t{by} * (size / 4) + bx) * 16]);
    }
  }
  benchmark::DoNotOptimize(blocks.data());
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return {s / (static_cast<double>(size) * size / 1e6), block_psnr(px, blocks, size, alpha)};
}

void BM_EncodeBc7(benchmark::State& state) {
  const auto size = static_cast<std::uint32_t>(state.range(0));
  const bool alpha = state.range(1) != 0;
  const unsigned threads = static_cast<unsigned>(state.range(2));
  const Bytes& px = picture(size);
  auto compress = rw_image::bc7_encoder::compressor(threads);
  Bytes blocks;
  double seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    blocks = bc::encode_bc7(px, size, size, alpha, compress);
    benchmark::DoNotOptimize(blocks.data());
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  state.counters["psnr_db"] = block_psnr(px, blocks, size, alpha);
  const double mpix = static_cast<double>(size) * size / 1e6;
  const double rate = mpix * static_cast<double>(state.iterations()) / seconds;
  const Reference reference = mode5_reference(px, size, alpha);
  const double ref = 1.0 / reference.seconds_per_mpix;
  state.counters["MPix/s"] = rate;
  state.counters["mode5_MPix/s"] = ref;
  state.counters["mode5_psnr_db"] = reference.psnr_db;
  state.counters["vs_mode5"] = rate / ref;
  state.counters["threads"] = threads == 0 ? std::thread::hardware_concurrency() : threads;
  state.SetLabel(alpha ? "alpha profile" : "opaque profile");
}
BENCHMARK(BM_EncodeBc7)
    ->ArgsProduct({{1024, 2048}, {0, 1}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

void BM_WriteDds(benchmark::State& state) {
  const auto size = static_cast<std::uint32_t>(state.range(0));
  const auto format = static_cast<rw_image::dds_write::DdsWriteFormat>(state.range(1));
  const Bytes& px = picture(size);
  for (auto _ : state) {
    auto file = rw_image::dds_write::write_dds(px, size, size, format, true);
    benchmark::DoNotOptimize(file.value().data());
  }
  state.counters["MPix/s"] = benchmark::Counter(static_cast<double>(size) * size / 1e6 * static_cast<double>(state.iterations()),
                                                benchmark::Counter::kIsRate);
  state.SetLabel(format == rw_image::dds_write::DdsWriteFormat::Dxt1 ? "DXT1" : "DXT5");
}
BENCHMARK(BM_WriteDds)->ArgsProduct({{1024, 2048}, {0, 2}})->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
