#include "rw/image/bc7_encoder.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "bc7_tables.hpp"
#include "gather.hpp"

namespace rw_image::bc7_encoder {

namespace {

using namespace bc7_tables;

using Px = std::array<std::array<int, 4>, 16>;
using Vec = std::array<float, 4>;

// The nearest stored value for each 8-bit value, for one endpoint precision:
// `bits` stored bits and no p-bit, or a p-bit fixed at 0 or 1.
struct QTable {
  std::array<std::uint8_t, 256> q{};
  std::array<std::uint8_t, 256> value{};
};

enum PbitKind : int { kNoPbit = 0, kSharedPbit = 1, kUniquePbit = 2 };

int widen(int v, int bits) {
  v <<= 8 - bits;
  return v | (v >> bits);
}

// Tables for bits 4..8 and p-bit variants none, 0, 1.
const QTable& qtable(int bits, int variant) {
  static const std::array<QTable, 15> tables = [] {
    std::array<QTable, 15> t{};
    for (int b = 4; b <= 8; ++b) {
      for (int pv = 0; pv < 3; ++pv) {
        QTable& qt = t[static_cast<std::size_t>((b - 4) * 3 + pv)];
        if (pv != 0 && b == 8) continue;
        for (int v = 0; v < 256; ++v) {
          int best_q = 0, best_d = 1 << 20, best_val = 0;
          for (int q = 0; q < (1 << b); ++q) {
            int val = pv == 0 ? widen(q, b) : widen(q << 1 | (pv - 1), b + 1);
            int d = std::abs(val - v);
            if (d < best_d) best_d = d, best_q = q, best_val = val;
          }
          qt.q[static_cast<std::size_t>(v)] = static_cast<std::uint8_t>(best_q);
          qt.value[static_cast<std::size_t>(v)] = static_cast<std::uint8_t>(best_val);
        }
      }
    }
    return t;
  }();
  return tables[static_cast<std::size_t>((bits - 4) * 3 + variant)];
}

// How one subset's endpoints are stored.
struct Precision {
  int bits = 7;
  int pbit = kNoPbit;
  bool pbit_one = false;  // opaque mode 6: both p-bits 1 so alpha stays 255
  int index_bits = 2;
};

// A subset's fitted endpoints: stored values, p-bits, decoded values.
struct Endpoints {
  std::array<std::array<int, 4>, 2> q{};
  std::array<int, 2> p{};
  std::array<std::array<int, 4>, 2> d{};
};

// The texels a fit works on: channels [ch0, ch0 + channels) of `members`.
struct Subset {
  const Px* px = nullptr;
  std::array<std::uint8_t, 16> members{};
  int n = 0;
  int ch0 = 0;
  int channels = 3;
};

int round_clamp(float v) {
  if (!(v > 0.0f)) return 0;
  if (v >= 255.0f) return 255;
  return static_cast<int>(v + 0.5f);
}

Endpoints quantise(const Subset& s, const std::array<Vec, 2>& e, const Precision& pr) {
  Endpoints out;
  std::array<std::array<int, 4>, 2> target{};
  for (int j = 0; j < 2; ++j) {
    for (int c = 0; c < s.channels; ++c) target[j][c] = round_clamp(e[j][c]);
  }
  auto err_of = [&](int j, int variant) {
    const QTable& t = qtable(pr.bits, variant);
    int err = 0;
    for (int c = 0; c < s.channels; ++c) {
      int dv = t.value[static_cast<std::size_t>(target[j][c])] - target[j][c];
      err += dv * dv;
    }
    return err;
  };
  std::array<int, 2> variant{0, 0};
  if (pr.pbit == kUniquePbit) {
    for (int j = 0; j < 2; ++j) variant[j] = pr.pbit_one || err_of(j, 2) < err_of(j, 1) ? 2 : 1;
  } else if (pr.pbit == kSharedPbit) {
    int v = err_of(0, 2) + err_of(1, 2) < err_of(0, 1) + err_of(1, 1) ? 2 : 1;
    variant = {v, v};
  }
  for (int j = 0; j < 2; ++j) {
    const QTable& t = qtable(pr.bits, variant[j]);
    out.p[j] = variant[j] == 2 ? 1 : 0;
    for (int c = 0; c < s.channels; ++c) {
      out.q[j][c] = t.q[static_cast<std::size_t>(target[j][c])];
      out.d[j][c] = t.value[static_cast<std::size_t>(target[j][c])];
    }
  }
  return out;
}

// Gives each member its nearest palette entry (lowest index on ties) and
// returns the summed squared error.
template <int C>
std::uint32_t assign_n(const Subset& s, const Endpoints& ep, int index_bits, std::array<std::uint8_t, 16>& idx) {
  const std::uint8_t* w = weights_for(static_cast<unsigned>(index_bits));
  const int count = 1 << index_bits;
  std::array<std::array<int, C>, 16> pal;
  for (int i = 0; i < count; ++i) {
    for (int c = 0; c < C; ++c) pal[i][c] = ((64 - w[i]) * ep.d[0][c] + w[i] * ep.d[1][c] + 32) >> 6;
  }
  std::uint32_t total = 0;
  for (int m = 0; m < s.n; ++m) {
    const auto& x = (*s.px)[s.members[m]];
    std::array<int, C> v;
    for (int c = 0; c < C; ++c) v[c] = x[s.ch0 + c];
    int best = 0, best_d = 1 << 30;
    for (int i = 0; i < count; ++i) {
      int d = 0;
      for (int c = 0; c < C; ++c) d += (v[c] - pal[i][c]) * (v[c] - pal[i][c]);
      if (d < best_d) best_d = d, best = i;
    }
    idx[s.members[m]] = static_cast<std::uint8_t>(best);
    total += static_cast<std::uint32_t>(best_d);
  }
  return total;
}

std::uint32_t assign(const Subset& s, const Endpoints& ep, int index_bits, std::array<std::uint8_t, 16>& idx) {
  switch (s.channels) {
    case 1: return assign_n<1>(s, ep, index_bits, idx);
    case 3: return assign_n<3>(s, ep, index_bits, idx);
    default: return assign_n<4>(s, ep, index_bits, idx);
  }
}

// The subset's extremes along its principal axis.
std::array<Vec, 2> principal_endpoints(const Subset& s) {
  Vec mean{};
  for (int m = 0; m < s.n; ++m) {
    for (int c = 0; c < s.channels; ++c) mean[c] += static_cast<float>((*s.px)[s.members[m]][s.ch0 + c]);
  }
  for (int c = 0; c < s.channels; ++c) mean[c] /= static_cast<float>(s.n);
  std::array<Vec, 4> cov{};
  for (int m = 0; m < s.n; ++m) {
    Vec d{};
    for (int c = 0; c < s.channels; ++c) d[c] = static_cast<float>((*s.px)[s.members[m]][s.ch0 + c]) - mean[c];
    for (int a = 0; a < s.channels; ++a) {
      for (int b = 0; b < s.channels; ++b) cov[a][b] += d[a] * d[b];
    }
  }
  int top = 0;
  for (int c = 1; c < s.channels; ++c) {
    if (cov[c][c] > cov[top][top]) top = c;
  }
  Vec axis = cov[top];
  for (int it = 0; it < 4; ++it) {
    Vec next{};
    for (int a = 0; a < s.channels; ++a) {
      for (int b = 0; b < s.channels; ++b) next[a] += cov[a][b] * axis[b];
    }
    float len = 0;
    for (int c = 0; c < s.channels; ++c) len += next[c] * next[c];
    len = std::sqrt(len);
    if (len < 1e-6f) break;
    for (int c = 0; c < s.channels; ++c) axis[c] = next[c] / len;
  }
  float lo = 0, hi = 0;
  for (int m = 0; m < s.n; ++m) {
    float t = 0;
    for (int c = 0; c < s.channels; ++c) t += (static_cast<float>((*s.px)[s.members[m]][s.ch0 + c]) - mean[c]) * axis[c];
    lo = std::min(lo, t), hi = std::max(hi, t);
  }
  std::array<Vec, 2> e{};
  for (int c = 0; c < s.channels; ++c) e[0][c] = mean[c] + lo * axis[c], e[1][c] = mean[c] + hi * axis[c];
  return e;
}

// Least-squares endpoints for the given indices; false when they all share one weight.
bool least_squares(const Subset& s, const std::array<std::uint8_t, 16>& idx, int index_bits, std::array<Vec, 2>& e) {
  const std::uint8_t* w = weights_for(static_cast<unsigned>(index_bits));
  float aa = 0, ab = 0, bb = 0;
  Vec xa{}, xb{};
  for (int m = 0; m < s.n; ++m) {
    float b = static_cast<float>(w[idx[s.members[m]]]) / 64.0f, a = 1.0f - b;
    aa += a * a, ab += a * b, bb += b * b;
    for (int c = 0; c < s.channels; ++c) {
      float x = static_cast<float>((*s.px)[s.members[m]][s.ch0 + c]);
      xa[c] += a * x, xb[c] += b * x;
    }
  }
  float det = aa * bb - ab * ab;
  if (std::fabs(det) < 1e-6f) return false;
  for (int c = 0; c < s.channels; ++c) {
    e[0][c] = (bb * xa[c] - ab * xb[c]) / det;
    e[1][c] = (aa * xb[c] - ab * xa[c]) / det;
  }
  return true;
}

struct SubsetResult {
  Endpoints ep;
  std::uint32_t err = 0;
};

// Fits one subset: principal-axis endpoints, then `refine` least-squares rounds.
SubsetResult fit(const Subset& s, const Precision& pr, std::uint32_t refine, std::array<std::uint8_t, 16>& idx) {
  SubsetResult best{quantise(s, principal_endpoints(s), pr), 0};
  best.err = assign(s, best.ep, pr.index_bits, idx);
  std::array<std::uint8_t, 16> trial = idx;
  for (std::uint32_t it = 0; it < refine && best.err > 0; ++it) {
    std::array<Vec, 2> e{};
    if (!least_squares(s, idx, pr.index_bits, e)) break;
    Endpoints ep = quantise(s, e, pr);
    std::uint32_t err = assign(s, ep, pr.index_bits, trial);
    if (err >= best.err) break;
    best = {ep, err};
    for (int m = 0; m < s.n; ++m) idx[s.members[m]] = trial[s.members[m]];
  }
  return best;
}

// A candidate block: everything the bit writer needs.
struct Candidate {
  int mode = 6;
  int partition = 0;
  int rotation = 0;
  int selector = 0;
  std::array<Endpoints, 3> colour{};  // per subset (modes 4/5: colour only)
  Endpoints alpha{};                  // modes 4/5
  std::array<std::uint8_t, 16> idx{};
  std::array<std::uint8_t, 16> idx2{};  // modes 4/5: alpha indices
  std::uint32_t err = ~0u;
};

class BitWriter {
 public:
  void put(std::uint32_t value, int bits) {
    for (int i = 0; i < bits; ++i, ++pos_) {
      if ((value >> i) & 1u) bytes_[pos_ / 8] = static_cast<std::uint8_t>(bytes_[pos_ / 8] | (1u << (pos_ % 8)));
    }
  }
  const std::array<std::uint8_t, 16>& bytes() const { return bytes_; }

 private:
  std::array<std::uint8_t, 16> bytes_{};
  unsigned pos_ = 0;
};

int subset_of(int mode, int partition, int k) {
  const int subsets = kModes[mode].subsets;
  if (subsets == 2) return (kPartition2[partition] >> k) & 1;
  if (subsets == 3) return kPartition3[partition][k];
  return 0;
}

int anchor_of(int mode, int partition, int subset) {
  if (subset == 0) return 0;
  if (kModes[mode].subsets == 2) return kAnchor2[partition];
  return subset == 1 ? kAnchor3a[partition] : kAnchor3b[partition];
}

// Swaps a subset's endpoints so its anchor index has a clear top bit.
void fix_anchor(Endpoints& ep, std::array<std::uint8_t, 16>& idx, int index_bits, int anchor,
                const std::array<bool, 16>& member) {
  const int top = (1 << index_bits) - 1;
  if (idx[anchor] <= top / 2) return;
  std::swap(ep.q[0], ep.q[1]);
  std::swap(ep.p[0], ep.p[1]);
  std::swap(ep.d[0], ep.d[1]);
  for (int k = 0; k < 16; ++k) {
    if (member[k]) idx[k] = static_cast<std::uint8_t>(top - idx[k]);
  }
}

std::array<std::uint8_t, 16> write(Candidate c) {
  const Mode& m = kModes[c.mode];
  const bool separate = c.mode == 4 || c.mode == 5;
  const int colour_index_bits = c.selector ? m.index2_bits : m.index_bits;
  const int alpha_index_bits = c.selector ? m.index_bits : m.index2_bits;
  if (separate) {
    std::array<bool, 16> all{};
    all.fill(true);
    fix_anchor(c.colour[0], c.idx, colour_index_bits, 0, all);
    fix_anchor(c.alpha, c.idx2, alpha_index_bits, 0, all);
  } else {
    for (int s = 0; s < m.subsets; ++s) {
      std::array<bool, 16> member{};
      for (int k = 0; k < 16; ++k) member[k] = subset_of(c.mode, c.partition, k) == s;
      fix_anchor(c.colour[s], c.idx, m.index_bits, anchor_of(c.mode, c.partition, s), member);
    }
  }
  BitWriter w;
  w.put(1u << c.mode, c.mode + 1);
  w.put(static_cast<std::uint32_t>(c.partition), m.partition_bits);
  w.put(static_cast<std::uint32_t>(c.rotation), m.rotation_bits);
  w.put(static_cast<std::uint32_t>(c.selector), m.selector_bits);
  for (int ch = 0; ch < 3; ++ch) {
    for (int s = 0; s < m.subsets; ++s) {
      for (int j = 0; j < 2; ++j) w.put(static_cast<std::uint32_t>(c.colour[s].q[j][ch]), m.colour_bits);
    }
  }
  if (m.alpha_bits != 0) {
    for (int s = 0; s < m.subsets; ++s) {
      for (int j = 0; j < 2; ++j) {
        w.put(static_cast<std::uint32_t>(separate ? c.alpha.q[j][0] : c.colour[s].q[j][3]), m.alpha_bits);
      }
    }
  }
  for (int s = 0; s < m.subsets; ++s) {
    if (m.endpoint_pbits) w.put(static_cast<std::uint32_t>(c.colour[s].p[0]), 1), w.put(static_cast<std::uint32_t>(c.colour[s].p[1]), 1);
    if (m.shared_pbits) w.put(static_cast<std::uint32_t>(c.colour[s].p[0]), 1);
  }
  auto put_indices = [&](const std::array<std::uint8_t, 16>& idx, int bits, bool anchors) {
    for (int k = 0; k < 16; ++k) {
      bool anchor = k == 0;
      for (int s = 1; anchors && s < m.subsets; ++s) anchor = anchor || anchor_of(c.mode, c.partition, s) == k;
      w.put(idx[k], anchor ? bits - 1 : bits);
    }
  };
  if (separate) {
    // The 2-bit set comes first; the selector says which channels it holds.
    put_indices(c.selector ? c.idx2 : c.idx, m.index_bits, false);
    put_indices(c.selector ? c.idx : c.idx2, m.index2_bits, false);
  } else {
    put_indices(c.idx, m.index_bits, true);
  }
  return w.bytes();
}

Precision precision_of(int mode, bool pbit_one = false) {
  const Mode& m = kModes[mode];
  Precision p;
  p.bits = m.colour_bits;
  p.pbit = m.endpoint_pbits ? kUniquePbit : m.shared_pbits ? kSharedPbit : kNoPbit;
  p.pbit_one = pbit_one;
  p.index_bits = m.index_bits;
  return p;
}

// Encodes a subset mode with one partition.
Candidate encode_partitioned(const Px& px, int mode, int partition, int channels, std::uint32_t refine) {
  Candidate c;
  c.mode = mode;
  c.partition = partition;
  c.err = 0;
  const Precision pr = precision_of(mode);
  for (int s = 0; s < kModes[mode].subsets; ++s) {
    Subset sub{&px, {}, 0, 0, channels};
    for (int k = 0; k < 16; ++k) {
      if (subset_of(mode, partition, k) == s) sub.members[sub.n++] = static_cast<std::uint8_t>(k);
    }
    if (sub.n == 0) continue;
    auto r = fit(sub, pr, refine, c.idx);
    c.colour[s] = r.ep;
    c.err += r.err;
  }
  return c;
}

// Mode 6 over all 16 texels, all four channels.
Candidate encode_mode6(const Px& px, bool opaque, std::uint32_t refine) {
  Candidate c;
  c.mode = 6;
  Subset sub{&px, {}, 16, 0, 4};
  for (int k = 0; k < 16; ++k) sub.members[k] = static_cast<std::uint8_t>(k);
  auto r = fit(sub, precision_of(6, opaque), refine, c.idx);
  c.colour[0] = r.ep;
  c.err = r.err;
  return c;
}

// Modes 4 and 5: colour and alpha fitted apart, after swapping the rotated
// channel into alpha.
Candidate encode_separate(const Px& source, int mode, int rotation, int selector, std::uint32_t refine) {
  Px px = source;
  if (rotation != 0) {
    for (auto& t : px) std::swap(t[3], t[rotation - 1]);
  }
  const Mode& m = kModes[mode];
  Candidate c;
  c.mode = mode, c.rotation = rotation, c.selector = selector;
  Subset colour{&px, {}, 16, 0, 3}, alpha{&px, {}, 16, 3, 1};
  for (int k = 0; k < 16; ++k) colour.members[k] = alpha.members[k] = static_cast<std::uint8_t>(k);
  Precision pc{m.colour_bits, kNoPbit, false, selector ? m.index2_bits : m.index_bits};
  Precision pa{m.alpha_bits, kNoPbit, false, selector ? m.index_bits : m.index2_bits};
  auto rc = fit(colour, pc, refine, c.idx);
  auto ra = fit(alpha, pa, refine, c.idx2);
  c.colour[0] = rc.ep;
  c.alpha = ra.ep;
  c.err = rc.err + ra.err;
  return c;
}

// The summed squared distance of each subset's texels from their best line,
// for every partition of a subset mode; the `keep` lowest partitions in order.
std::vector<int> rank_partitions(const Px& px, int subsets, int count, int channels, std::uint32_t keep) {
  std::vector<std::pair<float, int>> scores;
  scores.reserve(static_cast<std::size_t>(count));
  for (int part = 0; part < count; ++part) {
    float total = 0;
    for (int s = 0; s < subsets; ++s) {
      Vec sum{};
      std::array<Vec, 4> sq{};
      int n = 0;
      for (int k = 0; k < 16; ++k) {
        int in = subsets == 2 ? (kPartition2[part] >> k) & 1 : kPartition3[part][k];
        if (in != s) continue;
        ++n;
        for (int a = 0; a < channels; ++a) {
          sum[a] += static_cast<float>(px[k][a]);
          for (int b = a; b < channels; ++b) sq[a][b] += static_cast<float>(px[k][a] * px[k][b]);
        }
      }
      if (n == 0) continue;
      std::array<Vec, 4> cov{};
      float trace = 0;
      for (int a = 0; a < channels; ++a) {
        for (int b = a; b < channels; ++b) cov[a][b] = cov[b][a] = sq[a][b] - sum[a] * sum[b] / static_cast<float>(n);
        trace += cov[a][a];
      }
      Vec axis{1, 1, 1, 1};
      float lambda = 0;
      for (int it = 0; it < 3; ++it) {
        Vec next{};
        for (int a = 0; a < channels; ++a) {
          for (int b = 0; b < channels; ++b) next[a] += cov[a][b] * axis[b];
        }
        float len = 0;
        for (int a = 0; a < channels; ++a) len += next[a] * next[a];
        len = std::sqrt(len);
        if (len < 1e-6f) break;
        lambda = len;
        for (int a = 0; a < channels; ++a) axis[a] = next[a] / len;
      }
      total += std::max(trace - lambda, 0.0f);
    }
    scores.emplace_back(total, part);
  }
  std::stable_sort(scores.begin(), scores.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<int> out;
  for (std::size_t i = 0; i < scores.size() && i < keep; ++i) out.push_back(scores[i].second);
  return out;
}

void consider(Candidate& best, const Candidate& c) {
  if (c.err < best.err) best = c;
}

// For each 8-bit value, two 7-bit mode 5 endpoints whose first interpolated
// colour (weight 21 of 64) is exactly that value; every value has such a pair.
const std::array<std::array<int, 2>, 256>& single_colour_pairs() {
  static const std::array<std::array<int, 2>, 256> pairs = [] {
    std::array<std::array<int, 2>, 256> t{};
    for (int v = 0; v < 256; ++v) {
      int best = 1 << 20;
      for (int q0 = 0; q0 < 128; ++q0) {
        for (int q1 = std::max(0, q0 - 4); q1 <= std::min(127, q0 + 4); ++q1) {
          const int e0 = widen(q0, 7), e1 = widen(q1, 7);
          if (((64 - 21) * e0 + 21 * e1 + 32) >> 6 != v || std::abs(q1 - q0) >= best) continue;
          best = std::abs(q1 - q0);
          t[static_cast<std::size_t>(v)] = {q0, q1};
        }
      }
    }
    return t;
  }();
  return pairs;
}

// A mode 5 block that decodes every texel as exactly `texel`: colour index 1
// between per-channel endpoint pairs, alpha endpoints both the alpha value.
Candidate single_colour(const std::array<int, 4>& texel) {
  Candidate c;
  c.mode = 5;
  for (int ch = 0; ch < 3; ++ch) {
    const auto& pair = single_colour_pairs()[static_cast<std::size_t>(texel[ch])];
    c.colour[0].q[0][ch] = pair[0];
    c.colour[0].q[1][ch] = pair[1];
  }
  c.alpha.q[0][0] = c.alpha.q[1][0] = texel[3];
  c.idx.fill(1);
  c.idx2.fill(0);
  c.err = 0;
  return c;
}

}  // namespace

std::array<std::uint8_t, 16> encode_block(const Texels16& texels, const Bc7Profile& profile) {
  Px px{};
  bool opaque = true;
  for (int k = 0; k < 16; ++k) {
    for (int c = 0; c < 4; ++c) px[k][c] = texels[k][c];
    if (profile.channels < 4) px[k][3] = 255;
    opaque = opaque && px[k][3] == 255;
  }
  const auto& groups = profile.mode_groups;
  // A block of one colour comes back exactly whenever the profile allows mode
  // 5; the searched block stands when it already does.
  const bool one_colour = groups[2] && std::all_of(px.begin(), px.end(), [&](const auto& t) { return t == px[0]; });
  const auto finish = [&](const Candidate& c) { return write(c.err != 0 && one_colour ? single_colour(px[0]) : c); };
  const auto& refine = profile.refine_iterations;
  // Below this summed error a block is good enough to stop searching.
  constexpr std::uint32_t kGoodEnough = 16 * 3;
  Candidate best;
  if (groups[3]) consider(best, encode_mode6(px, opaque, refine[6]));
  if (best.err <= kGoodEnough) return finish(best);

  if (opaque) {
    if (groups[1]) {
      const std::uint32_t keep = std::max(profile.fast_skip_mode1, profile.fast_skip_mode3);
      const auto ranked = rank_partitions(px, 2, 64, 3, keep);
      for (std::size_t i = 0; i < ranked.size(); ++i) {
        if (i < profile.fast_skip_mode1) consider(best, encode_partitioned(px, 1, ranked[i], 3, refine[1]));
        if (i < profile.fast_skip_mode3) consider(best, encode_partitioned(px, 3, ranked[i], 3, refine[3]));
      }
    }
    if (groups[0] && best.err > kGoodEnough) {
      for (int part : rank_partitions(px, 3, 16, 3, 4)) consider(best, encode_partitioned(px, 0, part, 3, refine[0]));
      if (!profile.skip_mode2) {
        for (int part : rank_partitions(px, 3, 64, 3, 4)) consider(best, encode_partitioned(px, 2, part, 3, refine[2]));
      }
    }
  }
  if (groups[2] && (!opaque || best.err == ~0u)) {
    for (int r = 0; r < 4; ++r) {
      const int rotation = static_cast<int>((profile.rotation_first_channel + static_cast<std::uint32_t>(r)) % 4);
      if (r > 0 && r > static_cast<int>(profile.channel_refine_iterations)) break;
      consider(best, encode_separate(px, 5, rotation, 0, refine[5]));
      consider(best, encode_separate(px, 4, rotation, 0, refine[4]));
      consider(best, encode_separate(px, 4, rotation, 1, refine[4]));
    }
  }
  if (groups[1] && !opaque && profile.fast_skip_mode7 > 0) {
    for (int part : rank_partitions(px, 2, 64, 4, profile.fast_skip_mode7)) {
      consider(best, encode_partitioned(px, 7, part, 4, refine[7]));
    }
  }
  if (best.err == ~0u) consider(best, encode_mode6(px, opaque, refine[6]));  // every group off
  return finish(best);
}

Bytes compress(const Bc7Profile& profile, const Bc7Surface& surface, unsigned threads) {
  const std::uint32_t bw = (surface.width + 3) / 4, bh = (surface.height + 3) / 4;
  Bytes out(std::size_t{bw} * bh * 16);
  if (bw == 0 || bh == 0) return out;
  const std::uint32_t stride = surface.stride != 0 ? surface.stride : surface.width * 4;
  auto row = [&](std::uint32_t by) {
    for (std::uint32_t bx = 0; bx < bw; ++bx) {
      Texels16 t{};
      for (std::uint32_t k = 0; k < 16; ++k) {
        const std::uint64_t x = std::min(4 * bx + k % 4, surface.width - 1), y = std::min(4 * by + k / 4, surface.height - 1);
        const std::uint64_t at = y * stride + x * 4;
        t[k] = at + 4 <= surface.texels.size()
                   ? detail::Texel4{surface.texels[at], surface.texels[at + 1], surface.texels[at + 2], surface.texels[at + 3]}
                   : detail::Texel4{0, 0, 0, 255};
      }
      auto b = encode_block(t, profile);
      std::copy(b.begin(), b.end(), out.begin() + static_cast<std::ptrdiff_t>((std::size_t{by} * bw + bx) * 16));
    }
  };
  unsigned workers = threads != 0 ? threads : std::max(1u, std::thread::hardware_concurrency());
  workers = std::min<unsigned>(workers, bh);
  if (workers <= 1) {
    for (std::uint32_t by = 0; by < bh; ++by) row(by);
    return out;
  }
  std::atomic<std::uint32_t> next{0};
  std::vector<std::thread> pool;
  for (unsigned i = 0; i < workers; ++i) {
    pool.emplace_back([&] {
      for (std::uint32_t by = next++; by < bh; by = next++) row(by);
    });
  }
  for (auto& t : pool) t.join();
  return out;
}

bc_encode::Bc7Compressor compressor(unsigned threads) {
  return [threads](const Bc7Profile& profile, const Bc7Surface& surface) { return compress(profile, surface, threads); };
}

}  // namespace rw_image::bc7_encoder
