#include <gtest/gtest.h>

#include "movie_fixture.hpp"
#include "rw/io/file.hpp"
#include "rw/io/movie/av1.hpp"

using rw_core::ErrorKind;
using rw_io::av1::decode_pictures;
using rw_core::fnv1a64;
using rw_io::av1::frame_planes;
using rw_io::av1::PictureView;
using rw_io::av1::Planes;
using rw_io::av1::read_plane;
using rw_io::av1::State;

namespace {

// A picture over one buffer whose rows are `pad` bytes longer than needed.
struct Synthetic {
  std::vector<std::uint8_t> y, uv;
  PictureView view;
  Synthetic(std::int32_t w, std::int32_t h, int layout, std::ptrdiff_t pad = 3) {
    const std::ptrdiff_t ys = w + pad, cs = w + pad;
    y.assign(static_cast<std::size_t>(ys * h), 1);
    uv.assign(static_cast<std::size_t>(cs * h), 2);
    view.planes[0] = y.data();
    view.planes[1] = uv.data();
    view.planes[2] = uv.data();
    view.stride[0] = ys;
    view.stride[1] = cs;
    view.width = w;
    view.height = h;
    view.layout = layout;
  }
};

std::vector<std::uint8_t> le64(std::uint64_t v) {
  std::vector<std::uint8_t> out;
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  return out;
}

Planes planes_of(std::uint32_t w, std::uint32_t h, std::uint64_t index, std::uint8_t fill) {
  Planes p;
  p.width = w, p.height = h, p.index = index;
  p.y.assign(std::size_t{w} * h, fill);
  return p;
}

}  // namespace

TEST(MovieAv1, PlaneShapesByLayout) {
  struct Case {
    std::int32_t w, h;
    int layout;
    std::size_t y, chroma;
  };
  for (const Case& c : {Case{641, 361, 1, 641 * 361, 321 * 181}, Case{641, 360, 2, 641 * 360, 321 * 360},
                        Case{641, 361, 3, 641 * 361, 641 * 361}, Case{641, 361, 0, 641 * 361, 0},
                        Case{16384, 1, 0, 16384, 0}, Case{1, 16384, 1, 16384, 8192}}) {
    Synthetic pic(c.w, c.h, c.layout);
    auto planes = frame_planes(pic.view, 7);
    ASSERT_TRUE(planes.ok()) << c.w << "x" << c.h << " layout " << c.layout << ": " << planes.error().display();
    EXPECT_EQ(planes->y.size(), c.y);
    EXPECT_EQ(planes->u.size(), c.chroma);
    EXPECT_EQ(planes->v.size(), c.chroma);
    EXPECT_EQ(planes->index, 7u);
    EXPECT_EQ(planes->width, static_cast<std::uint32_t>(c.w));
    EXPECT_EQ(planes->hash(), fnv1a64(planes->v, fnv1a64(planes->u, fnv1a64(planes->y))));
  }
}

TEST(MovieAv1, CopiesRowsWithoutPadding) {
  const std::vector<std::uint8_t> buffer = {1, 2, 9, 9, 3, 4, 9, 9, 5, 6};
  EXPECT_EQ(read_plane(buffer.data(), 4, 3, 2).value(), (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6}));
  EXPECT_TRUE(read_plane(nullptr, 0, 5, 0).value().empty());
}

TEST(MovieAv1, RefusedPictures) {
  struct Case {
    const char* name;
    std::int32_t w, h;
    int layout, bits;
    std::ptrdiff_t y_stride_delta;
    bool null_u;
    ErrorKind kind;
    std::string line;
  };
  const std::vector<Case> cases = {
      {"no width", 0, 8, 1, 8, 0, false, ErrorKind::Parse, "a decoded AV1 frame has no dimensions"},
      {"negative height", 8, -1, 1, 8, 0, false, ErrorKind::Parse, "a decoded AV1 frame has no dimensions"},
      {"too wide", 16385, 1, 0, 8, 0, false, ErrorKind::Limit, "a decoded frame is 16385x1, over the 16384-pixel side bound"},
      {"too tall", 1, 16385, 0, 8, 0, false, ErrorKind::Limit, "a decoded frame is 1x16385, over the 16384-pixel side bound"},
      {"layout", 8, 8, 4, 8, 0, false, ErrorKind::Unsupported, "an AV1 frame uses pixel layout 4, which the cutscenes do not"},
      {"deep samples", 8, 8, 1, 10, 0, false, ErrorKind::Unsupported, "an AV1 frame has 10-bit samples, which the cutscenes do not"},
      {"short stride", 8, 8, 1, 8, -4, false, ErrorKind::Parse, "a plane stride 7 is shorter than its width 8"},
      {"negative stride", 8, 8, 1, 8, -19, false, ErrorKind::Parse, "a plane stride -8 is shorter than its width 8"},
      {"absent chroma", 8, 8, 1, 8, 0, true, ErrorKind::Parse, "a decoded plane pointer is absent"},
  };
  for (const auto& c : cases) {
    Synthetic pic(std::max(c.w, 1), std::max(c.h, 1), 1);
    pic.view.width = c.w, pic.view.height = c.h, pic.view.layout = c.layout, pic.view.bits_per_sample = c.bits;
    pic.view.stride[0] += c.y_stride_delta;
    if (c.null_u) pic.view.planes[1] = nullptr;
    auto planes = frame_planes(pic.view, 0);
    ASSERT_FALSE(planes.ok()) << c.name;
    EXPECT_EQ(planes.error().kind(), c.kind) << c.name;
    EXPECT_EQ(planes.error().context(), std::vector<std::string>{c.line}) << c.name;
  }
}

TEST(MovieAv1, StateHashesAndRefusesASizeChange) {
  State state;
  std::vector<std::uint64_t> delivered;
  const rw_io::av1::Sink sink = [&](std::uint64_t index, Planes&&) {
    delivered.push_back(index);
    return rw_core::Status{};
  };
  Planes first = planes_of(4, 2, 0, 5);
  const std::uint64_t h0 = first.hash();
  ASSERT_TRUE(state.deliver(std::move(first), sink).ok());
  auto one = state.finish();
  EXPECT_EQ(one.frames, 1u);
  EXPECT_EQ(one.first_hash, h0);
  EXPECT_EQ(one.hash_chain, fnv1a64(le64(h0)));
  EXPECT_EQ(one.width, 4u);

  auto changed = state.deliver(planes_of(4, 3, 1, 5), sink);
  ASSERT_FALSE(changed.ok());
  EXPECT_EQ(changed.error().kind(), ErrorKind::Schema);
  EXPECT_EQ(changed.error().context(),
            (std::vector<std::string>{"the stream changes picture size mid-stream", "frame 1 is 4x3, frame 0 was 4x2"}));
  EXPECT_EQ(delivered, std::vector<std::uint64_t>{0});

  // A sink's error ends the run with that error.
  auto refused = state.deliver(planes_of(4, 2, 1, 6), [](std::uint64_t, Planes&&) -> rw_core::Status {
    return rw_core::Error(ErrorKind::Internal, "stopped");
  });
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().context()[0], "stopped");
}

TEST(MovieAv1, EmptyAndGarbageStreams) {
  auto none = decode_pictures({}, [](std::uint64_t, Planes&&) { return rw_core::Status{}; });
  ASSERT_TRUE(none.ok()) << none.error().display();
  EXPECT_EQ(none->frames, 0u);
  EXPECT_FALSE(none->first_hash.has_value());
  EXPECT_FALSE(none->last_hash.has_value());
  EXPECT_EQ(none->width, 0u);
  EXPECT_EQ(none->hash_chain, 0xcbf29ce484222325ull);

  const std::vector<std::uint8_t> garbage(300, 0xFF);
  auto bad = decode_pictures(garbage, [](std::uint64_t, Planes&&) { return rw_core::Status{}; });
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().kind(), ErrorKind::Parse) << bad.error().display();
}

namespace {

// Arguments that encode a few frames of a test pattern as a raw AV1 stream.
std::vector<std::string> av1_args(const std::filesystem::path& out, const std::string& size, const std::string& pix_fmt, int frames) {
  return {"-f", "lavfi", "-i", "testsrc2=size=660x380:rate=10", "-vf", "scale=" + size, "-frames:v",
                             std::to_string(frames), "-pix_fmt", pix_fmt, "-c:v", "libaom-av1", "-cpu-used", "8", "-usage",
                             "realtime", "-f", "obu", out.string()};
}

void expect_hashes_match_reference(const std::string& size, const std::string& pix_fmt, std::size_t frame_bytes) {
  RW_REQUIRE_FFMPEG();
  movie_test::TempDir dir;
  RW_FFMPEG_OR_SKIP("libaom-av1", av1_args(dir / "s.obu", size, pix_fmt, 3));
  ASSERT_TRUE(movie_test::ffmpeg({"-c:v", "libdav1d", "-i", (dir / "s.obu").string(), "-f", "rawvideo", "-pix_fmt", pix_fmt,
                                  (dir / "s.raw").string()}));
  const auto raw = rw_io::read_file(dir / "s.raw").value();
  ASSERT_EQ(raw.size(), 3 * frame_bytes);
  std::vector<std::uint64_t> expected, got;
  for (std::size_t i = 0; i < 3; ++i)
    expected.push_back(fnv1a64(rw_io::ByteView(raw).subspan(i * frame_bytes, frame_bytes)));

  auto summary = decode_pictures(rw_io::read_file(dir / "s.obu").value(), [&](std::uint64_t index, Planes&& p) {
    EXPECT_EQ(index, got.size());
    got.push_back(p.hash());
    return rw_core::Status{};
  });
  ASSERT_TRUE(summary.ok()) << summary.error().display();
  EXPECT_EQ(got, expected);
  EXPECT_EQ(summary->frames, 3u);
  EXPECT_EQ(summary->frame_count, 3u);
  EXPECT_EQ(summary->first_hash, expected.front());
  EXPECT_EQ(summary->last_hash, expected.back());
  std::vector<std::uint8_t> chain;
  for (auto h : expected) {
    auto b = le64(h);
    chain.insert(chain.end(), b.begin(), b.end());
  }
  EXPECT_EQ(summary->hash_chain, fnv1a64(chain));
}

}  // namespace

TEST(MovieAv1, OddSizedStreamMatchesReferenceDecode) {
  expect_hashes_match_reference("641:361", "yuv420p", 641 * 361 + 2 * 321 * 181);
}

TEST(MovieAv1, FullChromaStreamMatchesReferenceDecode) {
  expect_hashes_match_reference("65:47", "yuv444p", 3 * 65 * 47);
}

TEST(MovieAv1, GrayStreamMatchesReferenceDecode) { expect_hashes_match_reference("65:47", "gray", 65 * 47); }

TEST(MovieAv1, StreamThatChangesSizeFailsAfterFrameZero) {
  RW_REQUIRE_FFMPEG();
  movie_test::TempDir dir;
  RW_FFMPEG_OR_SKIP("libaom-av1", av1_args(dir / "a.obu", "64:48", "yuv420p", 1));
  RW_FFMPEG_OR_SKIP("libaom-av1", av1_args(dir / "b.obu", "96:64", "yuv420p", 1));
  auto stream = rw_io::read_file(dir / "a.obu").value();
  const auto second = rw_io::read_file(dir / "b.obu").value();
  stream.insert(stream.end(), second.begin(), second.end());
  std::vector<std::uint64_t> delivered;
  auto summary = decode_pictures(stream, [&](std::uint64_t index, Planes&&) {
    delivered.push_back(index);
    return rw_core::Status{};
  });
  ASSERT_FALSE(summary.ok());
  EXPECT_EQ(summary.error().kind(), ErrorKind::Schema);
  EXPECT_EQ(summary.error().context(),
            (std::vector<std::string>{"the stream changes picture size mid-stream", "frame 1 is 96x64, frame 0 was 64x48"}));
  EXPECT_EQ(delivered, std::vector<std::uint64_t>{0});
}
