// Bit-exact software math. Constants are written as their IEEE words; the
// algorithms work on the high and low 32-bit words of a double as the
// classic portable library does. Signed word arithmetic that could overflow
// is done in unsigned types.
#include "rw/lua/core/fdlibm.hpp"

#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>

namespace rw_lua::fdlibm {

namespace {

using u32 = std::uint32_t;
using i32 = std::int32_t;

constexpr double W(u32 hi, u32 lo) { return std::bit_cast<double>((std::uint64_t{hi} << 32) | lo); }
inline i32 HI(double x) { return static_cast<i32>(static_cast<u32>(std::bit_cast<std::uint64_t>(x) >> 32)); }
inline u32 LO(double x) { return static_cast<u32>(std::bit_cast<std::uint64_t>(x)); }
inline double set_hi(double x, i32 hi) { return W(static_cast<u32>(hi), LO(x)); }
inline double set_lo(double x, u32 lo) { return W(static_cast<u32>(HI(x)), lo); }
// n << 20 without signed-shift concerns.
inline i32 shl20(i32 n) { return static_cast<i32>(static_cast<u32>(n) << 20); }

constexpr double one = 1.0, half = 0.5, zero = 0.0;
constexpr double huge = 1.0e300, tiny = 1.0e-300;
constexpr double two24 = W(0x41700000, 0), twon24 = W(0x3E700000, 0);
constexpr double two54 = W(0x43500000, 0);
constexpr double two53 = W(0x43400000, 0);

// Exact scaling by a power of two (correctly rounded when the result is
// subnormal).
inline double scalbn(double x, int n) { return std::ldexp(x, n); }

// ---- trigonometric kernels on [-pi/4, pi/4] ----

constexpr double S1 = W(0xBFC55555, 0x55555549), S2 = W(0x3F811111, 0x1110F8A6),
                 S3 = W(0xBF2A01A0, 0x19C161D5), S4 = W(0x3EC71DE3, 0x57B1FE7D),
                 S5 = W(0xBE5AE5E6, 0x8A2B9CEB), S6 = W(0x3DE5D93A, 0x5ACFD57C);

double k_sin(double x, double y, int iy) {
  const i32 ix = HI(x) & 0x7fffffff;
  if (ix < 0x3e400000) {
    if (static_cast<int>(x) == 0) return x;
  }
  const double z = x * x;
  const double v = z * x;
  const double r = S2 + z * (S3 + z * (S4 + z * (S5 + z * S6)));
  if (iy == 0) return x + v * (S1 + z * r);
  return x - ((z * (half * y - v * r) - y) - v * S1);
}

constexpr double C1 = W(0x3FA55555, 0x5555554C), C2 = W(0xBF56C16C, 0x16C15177),
                 C3 = W(0x3EFA01A0, 0x19CB1590), C4 = W(0xBE927E4F, 0x809C52AD),
                 C5 = W(0x3E21EE9E, 0xBDB4B1C4), C6 = W(0xBDA8FAE9, 0xBE8838D4);

double k_cos(double x, double y) {
  const i32 ix = HI(x) & 0x7fffffff;
  if (ix < 0x3e400000) {
    if (static_cast<int>(x) == 0) return one;
  }
  const double z = x * x;
  const double r = z * (C1 + z * (C2 + z * (C3 + z * (C4 + z * (C5 + z * C6)))));
  if (ix < 0x3FD33333) return one - (0.5 * z - (z * r - x * y));
  double qx;
  if (ix > 0x3fe90000) {
    qx = 0.28125;
  } else {
    qx = W(static_cast<u32>(ix - 0x00200000), 0);
  }
  const double hz = 0.5 * z - qx;
  const double a = one - qx;
  return a - (hz - (z * r - x * y));
}

constexpr double T[] = {
    W(0x3FD55555, 0x55555563), W(0x3FC11111, 0x1110FE7A), W(0x3FABA1BA, 0x1BB341FE),
    W(0x3F9664F4, 0x8406D637), W(0x3F8226E3, 0xE96E8493), W(0x3F6D6D22, 0xC9560328),
    W(0x3F57DBC8, 0xFEE08315), W(0x3F4344D8, 0xF2F26501), W(0x3F3026F7, 0x1A8D1068),
    W(0x3F147E88, 0xA03792A6), W(0x3F12B80F, 0x32F0A7E9), W(0xBEF375CB, 0xDB605373),
    W(0x3EFB2A70, 0x74BF7AD4),
};
constexpr double pio4 = W(0x3FE921FB, 0x54442D18), pio4lo = W(0x3C81A626, 0x33145C07);

double k_tan(double x, double y, int iy) {
  const i32 hx = HI(x);
  const i32 ix = hx & 0x7fffffff;
  double z, r, v, w, s;
  if (ix < 0x3e300000) {
    if (static_cast<int>(x) == 0) {
      if (((static_cast<u32>(ix) | LO(x)) | static_cast<u32>(iy + 1)) == 0) return one / std::fabs(x);
      if (iy == 1) return x;
      // -1/(x+y), carefully.
      z = w = x + y;
      z = set_lo(z, 0);
      v = y - (z - x);
      double a, t;
      t = a = -one / w;
      t = set_lo(t, 0);
      s = one + t * z;
      return t + a * (s + t * v);
    }
  }
  if (ix >= 0x3FE59428) {
    if (hx < 0) {
      x = -x;
      y = -y;
    }
    z = pio4 - x;
    w = pio4lo - y;
    x = z + w;
    y = 0.0;
  }
  z = x * x;
  w = z * z;
  r = T[1] + w * (T[3] + w * (T[5] + w * (T[7] + w * (T[9] + w * T[11]))));
  v = z * (T[2] + w * (T[4] + w * (T[6] + w * (T[8] + w * (T[10] + w * T[12])))));
  s = z * x;
  r = y + z * (s * (r + v) + y);
  r += T[0] * s;
  w = x + r;
  if (ix >= 0x3FE59428) {
    v = static_cast<double>(iy);
    return static_cast<double>(1 - ((hx >> 30) & 2)) * (v - 2.0 * (x - (w * w / (w + v) - r)));
  }
  if (iy == 1) return w;
  // -1/(x+r), carefully.
  double a, t;
  z = w;
  z = set_lo(z, 0);
  v = r - (z - x);
  t = a = -1.0 / w;
  t = set_lo(t, 0);
  s = 1.0 + t * z;
  return t + a * (s + t * v);
}

// ---- argument reduction by pi/2 ----

constexpr int two_over_pi[] = {
    0xA2F983, 0x6E4E44, 0x1529FC, 0x2757D1, 0xF534DD, 0xC0DB62, 0x95993C, 0x439041, 0xFE5163, 0xABDEBB,
    0xC561B7, 0x246E3A, 0x424DD2, 0xE00649, 0x2EEA09, 0xD1921C, 0xFE1DEB, 0x1CB129, 0xA73EE8, 0x8235F5,
    0x2EBB44, 0x84E99C, 0x7026B4, 0x5F7E41, 0x3991D6, 0x398353, 0x39F49C, 0x845F8B, 0xBDF928, 0x3B1FF8,
    0x97FFDE, 0x05980F, 0xEF2F11, 0x8B5A0A, 0x6D1F6D, 0x367ECF, 0x27CB09, 0xB74F46, 0x3F669E, 0x5FEA2D,
    0x7527BA, 0xC7EBE5, 0xF17B3D, 0x0739F7, 0x8A5292, 0xEA6BFB, 0x5FB11F, 0x8D5D08, 0x560330, 0x46FC7B,
    0x6BABF0, 0xCFBC20, 0x9AF436, 0x1DA9E3, 0x91615E, 0xE61B08, 0x659985, 0x5F14A0, 0x68408D, 0xFFD880,
    0x4D7327, 0x310606, 0x1556CA, 0x73A8C9, 0x60E27B, 0xC08C6B,
};

constexpr double PIo2[] = {
    W(0x3FF921FB, 0x40000000), W(0x3E74442D, 0x00000000), W(0x3CF84698, 0x80000000),
    W(0x3B78CC51, 0x60000000), W(0x39F01B83, 0x80000000), W(0x387A2520, 0x40000000),
    W(0x36E38222, 0x80000000), W(0x3569F31D, 0x00000000),
};

// Reduces the 24-bit chunks x[0..nx) scaled by 2^e0 modulo pi/2 into y[0]+y[1]
// (two-double precision); returns the quadrant count modulo 8.
int k_rem_pio2(const double* x, double* y, int e0, int nx) {
  constexpr int jk = 4;  // initial terms for two-double precision
  constexpr int jp = jk;
  int iq[20];
  double f[20], fq[20], q[20];

  const int jx = nx - 1;
  int jv = (e0 - 3) / 24;
  if (jv < 0) jv = 0;
  int q0 = e0 - 24 * (jv + 1);

  int j = jv - jx;
  const int m = jx + jk;
  for (int i = 0; i <= m; i++, j++) f[i] = j < 0 ? zero : static_cast<double>(two_over_pi[j]);

  for (int i = 0; i <= jk; i++) {
    double fw = 0.0;
    for (j = 0; j <= jx; j++) fw += x[j] * f[jx + i - j];
    q[i] = fw;
  }

  int jz = jk;
  int n, ih;
  double z;
  for (;;) {
    int i;
    double fw;
    for (i = 0, j = jz, z = q[jz]; j > 0; i++, j--) {
      fw = static_cast<double>(static_cast<int>(twon24 * z));
      iq[i] = static_cast<int>(z - two24 * fw);
      z = q[j - 1] + fw;
    }

    z = scalbn(z, q0);
    z -= 8.0 * std::floor(z * 0.125);
    n = static_cast<int>(z);
    z -= static_cast<double>(n);
    ih = 0;
    if (q0 > 0) {
      i = iq[jz - 1] >> (24 - q0);
      n += i;
      iq[jz - 1] -= i << (24 - q0);
      ih = iq[jz - 1] >> (23 - q0);
    } else if (q0 == 0) {
      ih = iq[jz - 1] >> 23;
    } else if (z >= 0.5) {
      ih = 2;
    }

    if (ih > 0) {
      n += 1;
      int carry = 0;
      for (i = 0; i < jz; i++) {
        j = iq[i];
        if (carry == 0) {
          if (j != 0) {
            carry = 1;
            iq[i] = 0x1000000 - j;
          }
        } else {
          iq[i] = 0xffffff - j;
        }
      }
      if (q0 > 0) {
        switch (q0) {
          case 1: iq[jz - 1] &= 0x7fffff; break;
          case 2: iq[jz - 1] &= 0x3fffff; break;
          default: break;
        }
      }
      if (ih == 2) {
        z = one - z;
        if (carry != 0) z -= scalbn(one, q0);
      }
    }

    if (z == zero) {
      j = 0;
      for (i = jz - 1; i >= jk; i--) j |= iq[i];
      if (j == 0) {
        int k = 1;
        while (iq[jk - k] == 0) k++;
        for (i = jz + 1; i <= jz + k; i++) {
          f[jx + i] = static_cast<double>(two_over_pi[jv + i]);
          for (j = 0, fw = 0.0; j <= jx; j++) fw += x[j] * f[jx + i - j];
          q[i] = fw;
        }
        jz += k;
        continue;  // recompute with more terms
      }
    }
    break;
  }

  if (z == 0.0) {
    jz -= 1;
    q0 -= 24;
    while (iq[jz] == 0) {
      jz--;
      q0 -= 24;
    }
  } else {
    z = scalbn(z, -q0);
    if (z >= two24) {
      const double fw = static_cast<double>(static_cast<int>(twon24 * z));
      iq[jz] = static_cast<int>(z - two24 * fw);
      jz += 1;
      q0 += 24;
      iq[jz] = static_cast<int>(fw);
    } else {
      iq[jz] = static_cast<int>(z);
    }
  }

  double fw = scalbn(one, q0);
  for (int i = jz; i >= 0; i--) {
    q[i] = fw * static_cast<double>(iq[i]);
    fw *= twon24;
  }

  for (int i = jz; i >= 0; i--) {
    fw = 0.0;
    for (int k = 0; k <= jp && k <= jz - i; k++) fw += PIo2[k] * q[i + k];
    fq[jz - i] = fw;
  }

  fw = 0.0;
  for (int i = jz; i >= 0; i--) fw += fq[i];
  y[0] = ih == 0 ? fw : -fw;
  fw = fq[0] - fw;
  for (int i = 1; i <= jz; i++) fw += fq[i];
  y[1] = ih == 0 ? fw : -fw;
  return n & 7;
}

constexpr i32 npio2_hw[] = {
    0x3FF921FB, 0x400921FB, 0x4012D97C, 0x401921FB, 0x401F6A7A, 0x4022D97C, 0x4025FDBB, 0x402921FB,
    0x402C463A, 0x402F6A7A, 0x4031475C, 0x4032D97C, 0x40346B9C, 0x4035FDBB, 0x40378FDB, 0x403921FB,
    0x403AB41B, 0x403C463A, 0x403DD85A, 0x403F6A7A, 0x40407E4C, 0x4041475C, 0x4042106C, 0x4042D97C,
    0x4043A28C, 0x40446B9C, 0x404534AC, 0x4045FDBB, 0x4046C6CB, 0x40478FDB, 0x404858EB, 0x404921FB,
};

constexpr double invpio2 = W(0x3FE45F30, 0x6DC9C883), pio2_1 = W(0x3FF921FB, 0x54400000),
                 pio2_1t = W(0x3DD0B461, 0x1A626331), pio2_2 = W(0x3DD0B461, 0x1A600000),
                 pio2_2t = W(0x3BA3198A, 0x2E037073), pio2_3 = W(0x3BA3198A, 0x2E000000),
                 pio2_3t = W(0x397B839A, 0x252049C1);

// x = n*pi/2 + y[0] + y[1]; returns n.
int rem_pio2(double x, double* y) {
  const i32 hx = HI(x);
  const i32 ix = hx & 0x7fffffff;
  if (ix <= 0x3fe921fb) {
    y[0] = x;
    y[1] = 0;
    return 0;
  }
  if (ix < 0x4002d97c) {
    double z;
    if (hx > 0) {
      z = x - pio2_1;
      if (ix != 0x3ff921fb) {
        y[0] = z - pio2_1t;
        y[1] = (z - y[0]) - pio2_1t;
      } else {
        z -= pio2_2;
        y[0] = z - pio2_2t;
        y[1] = (z - y[0]) - pio2_2t;
      }
      return 1;
    }
    z = x + pio2_1;
    if (ix != 0x3ff921fb) {
      y[0] = z + pio2_1t;
      y[1] = (z - y[0]) + pio2_1t;
    } else {
      z += pio2_2;
      y[0] = z + pio2_2t;
      y[1] = (z - y[0]) + pio2_2t;
    }
    return -1;
  }
  if (ix <= 0x413921fb) {
    double t = std::fabs(x);
    const int n = static_cast<int>(t * invpio2 + half);
    const double fn = static_cast<double>(n);
    double r = t - fn * pio2_1;
    double w = fn * pio2_1t;
    if (n < 32 && ix != npio2_hw[n - 1]) {
      y[0] = r - w;
    } else {
      const int j = ix >> 20;
      y[0] = r - w;
      int i = j - ((HI(y[0]) >> 20) & 0x7ff);
      if (i > 16) {
        t = r;
        w = fn * pio2_2;
        r = t - w;
        w = fn * pio2_2t - ((t - r) - w);
        y[0] = r - w;
        i = j - ((HI(y[0]) >> 20) & 0x7ff);
        if (i > 49) {
          t = r;
          w = fn * pio2_3;
          r = t - w;
          w = fn * pio2_3t - ((t - r) - w);
          y[0] = r - w;
        }
      }
    }
    y[1] = (r - y[0]) - w;
    if (hx < 0) {
      y[0] = -y[0];
      y[1] = -y[1];
      return -n;
    }
    return n;
  }
  if (ix >= 0x7ff00000) {
    y[0] = y[1] = x - x;
    return 0;
  }
  // Large arguments: split |x| into three 24-bit chunks.
  const int e0 = (ix >> 20) - 1046;
  double z = W(static_cast<u32>(ix - shl20(e0)), LO(x));
  double tx[3];
  for (int i = 0; i < 2; i++) {
    tx[i] = static_cast<double>(static_cast<int>(z));
    z = (z - tx[i]) * two24;
  }
  tx[2] = z;
  int nx = 3;
  while (tx[nx - 1] == zero) nx--;
  const int n = k_rem_pio2(tx, y, e0, nx);
  if (hx < 0) {
    y[0] = -y[0];
    y[1] = -y[1];
    return -n;
  }
  return n;
}

// ---- inverse trigonometric ----

constexpr double atanhi[] = {W(0x3FDDAC67, 0x0561BB4F), W(0x3FE921FB, 0x54442D18), W(0x3FEF730B, 0xD281F69B),
                             W(0x3FF921FB, 0x54442D18)};
constexpr double atanlo[] = {W(0x3C7A2B7F, 0x222F65E2), W(0x3C81A626, 0x33145C07), W(0x3C700788, 0x7AF0CBBD),
                             W(0x3C91A626, 0x33145C07)};
constexpr double aT[] = {
    W(0x3FD55555, 0x5555550D), W(0xBFC99999, 0x9998EBC4), W(0x3FC24924, 0x920083FF), W(0xBFBC71C6, 0xFE231671),
    W(0x3FB745CD, 0xC54C206E), W(0xBFB3B0F2, 0xAF749A6D), W(0x3FB10D66, 0xA0D03D51), W(0xBFADDE2D, 0x52DEFD9A),
    W(0x3FA97B4B, 0x24760DEB), W(0xBFA2B444, 0x2C6A6C2F), W(0x3F90AD3A, 0xE322DA11),
};

constexpr double pio2_hi = W(0x3FF921FB, 0x54442D18), pio2_lo = W(0x3C91A626, 0x33145C07),
                 pio4_hi = W(0x3FE921FB, 0x54442D18), pi = W(0x400921FB, 0x54442D18),
                 pi_lo = W(0x3CA1A626, 0x33145C07);

constexpr double pS0 = W(0x3FC55555, 0x55555555), pS1 = W(0xBFD4D612, 0x03EB6F7D),
                 pS2 = W(0x3FC9C155, 0x0E884455), pS3 = W(0xBFA48228, 0xB5688F3B),
                 pS4 = W(0x3F49EFE0, 0x7501B288), pS5 = W(0x3F023DE1, 0x0DFDF709),
                 qS1 = W(0xC0033A27, 0x1C8A2D4B), qS2 = W(0x40002AE5, 0x9C598AC8),
                 qS3 = W(0xBFE6066C, 0x1B8D0159), qS4 = W(0x3FB3B8C5, 0xB12E9282);

inline double asin_p(double t) { return t * (pS0 + t * (pS1 + t * (pS2 + t * (pS3 + t * (pS4 + t * pS5))))); }
inline double asin_q(double t) { return one + t * (qS1 + t * (qS2 + t * (qS3 + t * qS4))); }

// ---- logarithm pieces ----

constexpr double ln2_hi = W(0x3fe62e42, 0xfee00000), ln2_lo = W(0x3dea39ef, 0x35793c76);
constexpr double Lg1 = W(0x3FE55555, 0x55555593), Lg2 = W(0x3FD99999, 0x9997FA04),
                 Lg3 = W(0x3FD24924, 0x94229359), Lg4 = W(0x3FCC71C5, 0x1D8E78AF),
                 Lg5 = W(0x3FC74664, 0x96CB03DE), Lg6 = W(0x3FC39A09, 0xD078C69F),
                 Lg7 = W(0x3FC2F112, 0xDF3E5244);

// log(1+f) - f + f*f/2 for f in [sqrt(2)/2 - 1, sqrt(2) - 1].
inline double k_log1p(double f) {
  const double s = f / (2.0 + f);
  const double z = s * s;
  const double w = z * z;
  const double t1 = w * (Lg2 + w * (Lg4 + w * Lg6));
  const double t2 = z * (Lg1 + w * (Lg3 + w * (Lg5 + w * Lg7)));
  const double R = t2 + t1;
  const double hfsq = 0.5 * f * f;
  return s * (hfsq + R);
}

// The start shared by the logarithms: the result for zero, negative,
// infinite and NaN arguments; otherwise subnormal x scaled up into the
// normal range, its high word in hx and the binary exponent taken off in k.
std::optional<double> log_start(double& x, i32& hx, int& k) {
  hx = HI(x);
  k = 0;
  if (hx < 0x00100000) {
    if ((static_cast<u32>(hx & 0x7fffffff) | LO(x)) == 0) return -two54 / zero;
    if (hx < 0) return (x - x) / zero;
    k -= 54;
    x *= two54;
    hx = HI(x);
  }
  if (hx >= 0x7ff00000) return x + x;
  return std::nullopt;
}

// ---- exponential pieces ----

constexpr double P1 = W(0x3FC55555, 0x5555553E), P2 = W(0xBF66C16C, 0x16BEBD93),
                 P3 = W(0x3F11566A, 0xAF25DE2C), P4 = W(0xBEBBBD41, 0xC5D26BF1),
                 P5 = W(0x3E663769, 0x72BEA4D0);

}  // namespace

double sin(double x) {
  const i32 ix = HI(x) & 0x7fffffff;
  if (ix <= 0x3fe921fb) return k_sin(x, 0.0, 0);
  if (ix >= 0x7ff00000) return x - x;
  double y[2];
  const int n = rem_pio2(x, y);
  switch (n & 3) {
    case 0: return k_sin(y[0], y[1], 1);
    case 1: return k_cos(y[0], y[1]);
    case 2: return -k_sin(y[0], y[1], 1);
    default: return -k_cos(y[0], y[1]);
  }
}

double cos(double x) {
  const i32 ix = HI(x) & 0x7fffffff;
  if (ix <= 0x3fe921fb) return k_cos(x, 0.0);
  if (ix >= 0x7ff00000) return x - x;
  double y[2];
  const int n = rem_pio2(x, y);
  switch (n & 3) {
    case 0: return k_cos(y[0], y[1]);
    case 1: return -k_sin(y[0], y[1], 1);
    case 2: return -k_cos(y[0], y[1]);
    default: return k_sin(y[0], y[1], 1);
  }
}

double tan(double x) {
  const i32 ix = HI(x) & 0x7fffffff;
  if (ix <= 0x3fe921fb) return k_tan(x, 0.0, 1);
  if (ix >= 0x7ff00000) return x - x;
  double y[2];
  const int n = rem_pio2(x, y);
  return k_tan(y[0], y[1], 1 - ((n & 1) << 1));
}

double asin(double x) {
  const i32 hx = HI(x);
  const i32 ix = hx & 0x7fffffff;
  double t, w, p, q, c, r, s;
  if (ix >= 0x3ff00000) {
    if ((static_cast<u32>(ix - 0x3ff00000) | LO(x)) == 0) return x * pio2_hi + x * pio2_lo;
    return (x - x) / (x - x);
  }
  if (ix < 0x3fe00000) {
    if (ix < 0x3e400000) return x;
    t = x * x;
    w = asin_p(t) / asin_q(t);
    return x + x * w;
  }
  w = one - std::fabs(x);
  t = w * 0.5;
  p = asin_p(t);
  q = asin_q(t);
  s = std::sqrt(t);
  if (ix >= 0x3FEF3333) {
    w = p / q;
    t = pio2_hi - (2.0 * (s + s * w) - pio2_lo);
  } else {
    w = set_lo(s, 0);
    c = (t - w * w) / (s + w);
    r = p / q;
    p = 2.0 * s * r - (pio2_lo - 2.0 * c);
    q = pio4_hi - 2.0 * w;
    t = pio4_hi - (p - q);
  }
  return hx > 0 ? t : -t;
}

double acos(double x) {
  const i32 hx = HI(x);
  const i32 ix = hx & 0x7fffffff;
  double z, r, w, s, c, df;
  if (ix >= 0x3ff00000) {
    if ((static_cast<u32>(ix - 0x3ff00000) | LO(x)) == 0) {
      if (hx > 0) return 0.0;
      return pi + 2.0 * pio2_lo;
    }
    return (x - x) / (x - x);
  }
  if (ix < 0x3fe00000) {
    if (ix <= 0x3c600000) return pio2_hi + pio2_lo;
    z = x * x;
    r = asin_p(z) / asin_q(z);
    return pio2_hi - (x - (pio2_lo - x * r));
  }
  if (hx < 0) {
    z = (one + x) * 0.5;
    const double p = asin_p(z), q = asin_q(z);
    s = std::sqrt(z);
    r = p / q;
    w = r * s - pio2_lo;
    return pi - 2.0 * (s + w);
  }
  z = (one - x) * 0.5;
  s = std::sqrt(z);
  df = set_lo(s, 0);
  c = (z - df * df) / (s + df);
  const double p = asin_p(z), q = asin_q(z);
  r = p / q;
  w = r * s + c;
  return 2.0 * (df + w);
}

double atan(double x) {
  const i32 hx = HI(x);
  const i32 ix = hx & 0x7fffffff;
  int id;
  if (ix >= 0x44100000) {
    if (ix > 0x7ff00000 || (ix == 0x7ff00000 && LO(x) != 0)) return x + x;
    return hx > 0 ? atanhi[3] + atanlo[3] : -atanhi[3] - atanlo[3];
  }
  if (ix < 0x3fdc0000) {
    if (ix < 0x3e200000) return x;
    id = -1;
  } else {
    x = std::fabs(x);
    if (ix < 0x3ff30000) {
      if (ix < 0x3fe60000) {
        id = 0;
        x = (2.0 * x - one) / (2.0 + x);
      } else {
        id = 1;
        x = (x - one) / (x + one);
      }
    } else if (ix < 0x40038000) {
      id = 2;
      x = (x - 1.5) / (one + 1.5 * x);
    } else {
      id = 3;
      x = -1.0 / x;
    }
  }
  const double z = x * x;
  const double w = z * z;
  const double s1 = z * (aT[0] + w * (aT[2] + w * (aT[4] + w * (aT[6] + w * (aT[8] + w * aT[10])))));
  const double s2 = w * (aT[1] + w * (aT[3] + w * (aT[5] + w * (aT[7] + w * aT[9]))));
  if (id < 0) return x - x * (s1 + s2);
  const double r = atanhi[id] - ((x * (s1 + s2) - atanlo[id]) - x);
  return hx < 0 ? -r : r;
}

double atan2(double y, double x) {
  const i32 hx = HI(x), hy = HI(y);
  const i32 ix = hx & 0x7fffffff, iy = hy & 0x7fffffff;
  const u32 lx = LO(x), ly = LO(y);
  if ((static_cast<u32>(ix) | ((lx | (0u - lx)) >> 31)) > 0x7ff00000u ||
      (static_cast<u32>(iy) | ((ly | (0u - ly)) >> 31)) > 0x7ff00000u) {
    return x + y;
  }
  if (((static_cast<u32>(hx) - 0x3ff00000u) | lx) == 0) return atan(y);
  const int m = ((hy >> 31) & 1) | ((hx >> 30) & 2);

  if ((static_cast<u32>(iy) | ly) == 0) {
    switch (m) {
      case 0:
      case 1: return y;
      case 2: return pi + tiny;
      default: return -pi - tiny;
    }
  }
  if ((static_cast<u32>(ix) | lx) == 0) return hy < 0 ? -pio2_hi - tiny : pio2_hi + tiny;
  if (ix == 0x7ff00000) {
    if (iy == 0x7ff00000) {
      switch (m) {
        case 0: return pio4_hi + tiny;
        case 1: return -pio4_hi - tiny;
        case 2: return 3.0 * pio4_hi + tiny;
        default: return -3.0 * pio4_hi - tiny;
      }
    }
    switch (m) {
      case 0: return zero;
      case 1: return -zero;
      case 2: return pi + tiny;
      default: return -pi - tiny;
    }
  }
  if (iy == 0x7ff00000) return hy < 0 ? -pio2_hi - tiny : pio2_hi + tiny;

  const int k = (iy - ix) >> 20;
  double z;
  if (k > 60) {
    z = pio2_hi + 0.5 * pi_lo;
  } else if (hx < 0 && k < -60) {
    z = 0.0;
  } else {
    z = atan(std::fabs(y / x));
  }
  switch (m) {
    case 0: return z;
    case 1: return -z;
    case 2: return pi - (z - pi_lo);
    default: return (z - pi_lo) - pi;
  }
}

double exp(double x) {
  constexpr double halF[2] = {0.5, -0.5};
  constexpr double twom1000 = W(0x01700000, 0);
  constexpr double o_threshold = W(0x40862E42, 0xFEFA39EF), u_threshold = W(0xc0874910, 0xD52D3051);
  constexpr double ln2HI[2] = {W(0x3fe62e42, 0xfee00000), W(0xbfe62e42, 0xfee00000)};
  constexpr double ln2LO[2] = {W(0x3dea39ef, 0x35793c76), W(0xbdea39ef, 0x35793c76)};
  constexpr double invln2 = W(0x3ff71547, 0x652b82fe);

  double hi = 0.0, lo = 0.0;
  int k = 0;
  u32 hx = static_cast<u32>(HI(x));
  const int xsb = static_cast<int>((hx >> 31) & 1);
  hx &= 0x7fffffff;

  if (hx >= 0x40862E42) {
    if (hx >= 0x7ff00000) {
      if (((hx & 0xfffff) | LO(x)) != 0) return x + x;
      return xsb == 0 ? x : 0.0;
    }
    if (x > o_threshold) return huge * huge;
    if (x < u_threshold) return twom1000 * twom1000;
  }

  if (hx > 0x3fd62e42) {
    if (hx < 0x3FF0A2B2) {
      hi = x - ln2HI[xsb];
      lo = ln2LO[xsb];
      k = 1 - xsb - xsb;
    } else {
      k = static_cast<int>(invln2 * x + halF[xsb]);
      const double t = k;
      hi = x - t * ln2HI[0];
      lo = t * ln2LO[0];
    }
    x = hi - lo;
  } else if (hx < 0x3e300000) {
    return one + x;
  } else {
    k = 0;
  }

  const double t = x * x;
  const double c = x - t * (P1 + t * (P2 + t * (P3 + t * (P4 + t * P5))));
  if (k == 0) return one - ((x * c) / (c - 2.0) - x);
  double y = one - ((lo - (x * c) / (2.0 - c)) - hi);
  if (k >= -1021) return set_hi(y, HI(y) + shl20(k));
  y = set_hi(y, HI(y) + shl20(k + 1000));
  return y * twom1000;
}

double log(double x) {
  i32 hx;
  int k;
  if (auto special = log_start(x, hx, k)) return *special;
  k += (hx >> 20) - 1023;
  hx &= 0x000fffff;
  int i = (hx + 0x95f64) & 0x100000;
  x = set_hi(x, hx | (i ^ 0x3ff00000));
  k += (i >> 20);
  const double f = x - 1.0;
  double dk;
  if ((0x000fffff & (2 + hx)) < 3) {
    if (f == zero) {
      if (k == 0) return zero;
      dk = static_cast<double>(k);
      return dk * ln2_hi + dk * ln2_lo;
    }
    const double R = f * f * (0.5 - 0.33333333333333333 * f);
    if (k == 0) return f - R;
    dk = static_cast<double>(k);
    return dk * ln2_hi - ((R - dk * ln2_lo) - f);
  }
  const double s = f / (2.0 + f);
  dk = static_cast<double>(k);
  const double z = s * s;
  i = hx - 0x6147a;
  const double w = z * z;
  const int j = 0x6b851 - hx;
  const double t1 = w * (Lg2 + w * (Lg4 + w * Lg6));
  const double t2 = z * (Lg1 + w * (Lg3 + w * (Lg5 + w * Lg7)));
  i |= j;
  const double R = t2 + t1;
  if (i > 0) {
    const double hfsq = 0.5 * f * f;
    if (k == 0) return f - (hfsq - s * (hfsq + R));
    return dk * ln2_hi - ((hfsq - (s * (hfsq + R) + dk * ln2_lo)) - f);
  }
  if (k == 0) return f - s * (f - R);
  return dk * ln2_hi - ((s * (f - R) - dk * ln2_lo) - f);
}

double log2(double x) {
  constexpr double ivln2hi = W(0x3ff71547, 0x65200000), ivln2lo = W(0x3de705fc, 0x2eefa200);
  i32 hx;
  int k;
  if (auto special = log_start(x, hx, k)) return *special;
  if (hx == 0x3ff00000 && LO(x) == 0) return zero;
  k += (hx >> 20) - 1023;
  hx &= 0x000fffff;
  const int i = (hx + 0x95f64) & 0x100000;
  x = set_hi(x, hx | (i ^ 0x3ff00000));
  k += (i >> 20);
  const double y = static_cast<double>(k);
  const double f = x - 1.0;
  const double hfsq = 0.5 * f * f;
  const double r = k_log1p(f);
  // f - hfsq to 33 bits, so that multiplying by the split 1/ln2 is exact.
  const double hi = set_lo(f - hfsq, 0);
  const double lo = (f - hi) - hfsq + r;
  double val_hi = hi * ivln2hi;
  double val_lo = (lo + hi) * ivln2lo + lo * ivln2hi;
  const double w = y + val_hi;
  val_lo += (y - w) + val_hi;
  val_hi = w;
  return val_lo + val_hi;
}

double log10(double x) {
  constexpr double ivln10 = W(0x3FDBCB7B, 0x1526E50E), log10_2hi = W(0x3FD34413, 0x509F6000),
                   log10_2lo = W(0x3D59FEF3, 0x11F12B36);
  i32 hx;
  int k;
  if (auto special = log_start(x, hx, k)) return *special;
  k += (hx >> 20) - 1023;
  const int i = static_cast<int>((static_cast<u32>(k) & 0x80000000u) >> 31);
  hx = (hx & 0x000fffff) | shl20(0x3ff - i);
  const double y = static_cast<double>(k + i);
  x = set_hi(x, hx);
  const double z = y * log10_2lo + ivln10 * log(x);
  return z + y * log10_2hi;
}

double pow(double x, double y) {
  constexpr double bp[] = {1.0, 1.5};
  constexpr double dp_h[] = {0.0, W(0x3FE2B803, 0x40000000)};
  constexpr double dp_l[] = {0.0, W(0x3E4CFDEB, 0x43CFD006)};
  constexpr double two = 2.0;
  constexpr double L1 = W(0x3FE33333, 0x33333303), L2 = W(0x3FDB6DB6, 0xDB6FABFF), L3 = W(0x3FD55555, 0x518F264D),
                   L4 = W(0x3FD17460, 0xA91D4101), L5 = W(0x3FCD864A, 0x93C9DB65), L6 = W(0x3FCA7E28, 0x4A454EEF);
  constexpr double lg2 = W(0x3FE62E42, 0xFEFA39EF), lg2_h = W(0x3FE62E43, 0x00000000),
                   lg2_l = W(0xBE205C61, 0x0CA86C39);
  constexpr double ovt = 8.0085662595372944372e-17;
  constexpr double cp = W(0x3FEEC709, 0xDC3A03FD), cp_h = W(0x3FEEC709, 0xE0000000),
                   cp_l = W(0xBE3E2FE0, 0x145B01F5);
  constexpr double ivln2 = W(0x3FF71547, 0x652B82FE), ivln2_h = W(0x3FF71547, 0x60000000),
                   ivln2_l = W(0x3E54AE0B, 0xF85DDF44);

  double z, ax, z_h, z_l, p_h, p_l;
  double y1, t1, t2, r, s, t, u, v, w;
  int i, j, k, yisint, n;

  const i32 hx = HI(x), hy = HI(y);
  const u32 lx = LO(x), ly = LO(y);
  i32 ix = hx & 0x7fffffff;
  const i32 iy = hy & 0x7fffffff;

  if ((static_cast<u32>(iy) | ly) == 0) return one;

  if (ix > 0x7ff00000 || (ix == 0x7ff00000 && lx != 0) || iy > 0x7ff00000 || (iy == 0x7ff00000 && ly != 0)) {
    return x + y;
  }

  // Whether y is an odd (1) or even (2) integer when x < 0.
  yisint = 0;
  if (hx < 0) {
    if (iy >= 0x43400000) {
      yisint = 2;
    } else if (iy >= 0x3ff00000) {
      k = (iy >> 20) - 0x3ff;
      if (k > 20) {
        const u32 jj = ly >> (52 - k);
        if ((jj << (52 - k)) == ly) yisint = 2 - static_cast<int>(jj & 1);
      } else if (ly == 0) {
        j = iy >> (20 - k);
        if ((j << (20 - k)) == iy) yisint = 2 - (j & 1);
      }
    }
  }

  if (ly == 0) {
    if (iy == 0x7ff00000) {
      if ((static_cast<u32>(ix - 0x3ff00000) | lx) == 0) return y - y;
      if (ix >= 0x3ff00000) return hy >= 0 ? y : zero;
      return hy < 0 ? -y : zero;
    }
    if (iy == 0x3ff00000) return hy < 0 ? one / x : x;
    if (hy == 0x40000000) return x * x;
    if (hy == 0x3fe00000) {
      if (hx >= 0) return std::sqrt(x);
    }
  }

  ax = std::fabs(x);
  if (lx == 0) {
    if (ix == 0x7ff00000 || ix == 0 || ix == 0x3ff00000) {
      z = ax;
      if (hy < 0) z = one / z;
      if (hx < 0) {
        if (((ix - 0x3ff00000) | yisint) == 0) {
          z = (z - z) / (z - z);
        } else if (yisint == 1) {
          z = -z;
        }
      }
      return z;
    }
  }

  n = static_cast<int>((static_cast<u32>(hx) >> 31)) == 1 ? 0 : 1;  // (hx >> 31) + 1

  if ((n | yisint) == 0) return (x - x) / (x - x);

  s = one;
  if ((n | (yisint - 1)) == 0) s = -one;

  if (iy > 0x41e00000) {
    if (iy > 0x43f00000) {
      if (ix <= 0x3fefffff) return hy < 0 ? huge * huge : tiny * tiny;
      if (ix >= 0x3ff00000) return hy > 0 ? huge * huge : tiny * tiny;
    }
    if (ix < 0x3fefffff) return hy < 0 ? s * huge * huge : s * tiny * tiny;
    if (ix > 0x3ff00000) return hy > 0 ? s * huge * huge : s * tiny * tiny;
    t = ax - one;
    w = (t * t) * (0.5 - t * (0.3333333333333333333333 - t * 0.25));
    u = ivln2_h * t;
    v = t * ivln2_l - w * ivln2;
    t1 = set_lo(u + v, 0);
    t2 = v - (t1 - u);
  } else {
    double ss, s2, s_h, s_l, t_h, t_l;
    n = 0;
    if (ix < 0x00100000) {
      ax *= two53;
      n -= 53;
      ix = HI(ax);
    }
    n += (ix >> 20) - 0x3ff;
    j = ix & 0x000fffff;
    ix = j | 0x3ff00000;
    if (j <= 0x3988E) {
      k = 0;
    } else if (j < 0xBB67A) {
      k = 1;
    } else {
      k = 0;
      n += 1;
      ix -= 0x00100000;
    }
    ax = set_hi(ax, ix);

    u = ax - bp[k];
    v = one / (ax + bp[k]);
    ss = u * v;
    s_h = set_lo(ss, 0);
    t_h = W(static_cast<u32>(((ix >> 1) | 0x20000000) + 0x00080000 + (k << 18)), 0);
    t_l = ax - (t_h - bp[k]);
    s_l = v * ((u - s_h * t_h) - s_h * t_l);
    s2 = ss * ss;
    r = s2 * s2 * (L1 + s2 * (L2 + s2 * (L3 + s2 * (L4 + s2 * (L5 + s2 * L6)))));
    r += s_l * (s_h + ss);
    s2 = s_h * s_h;
    t_h = set_lo(3.0 + s2 + r, 0);
    t_l = r - ((t_h - 3.0) - s2);
    u = s_h * t_h;
    v = s_l * t_h + t_l * ss;
    p_h = set_lo(u + v, 0);
    p_l = v - (p_h - u);
    z_h = cp_h * p_h;
    z_l = cp_l * p_h + p_l * cp + dp_l[k];
    t = static_cast<double>(n);
    t1 = set_lo(((z_h + z_l) + dp_h[k]) + t, 0);
    t2 = z_l - (((t1 - t) - dp_h[k]) - z_h);
  }

  y1 = set_lo(y, 0);
  p_l = (y - y1) * t1 + y * t2;
  p_h = y1 * t1;
  z = p_l + p_h;
  j = HI(z);
  const u32 zl = LO(z);
  if (j >= 0x40900000) {
    if ((static_cast<u32>(j - 0x40900000) | zl) != 0) return s * huge * huge;
    if (p_l + ovt > z - p_h) return s * huge * huge;
  } else if ((j & 0x7fffffff) >= 0x4090cc00) {
    if (((static_cast<u32>(j) - 0xc090cc00u) | zl) != 0) return s * tiny * tiny;
    if (p_l <= z - p_h) return s * tiny * tiny;
  }

  i = j & 0x7fffffff;
  k = (i >> 20) - 0x3ff;
  n = 0;
  if (i > 0x3fe00000) {
    n = j + (0x00100000 >> (k + 1));
    k = ((n & 0x7fffffff) >> 20) - 0x3ff;
    t = W(static_cast<u32>(n & ~(0x000fffff >> k)), 0);
    n = ((n & 0x000fffff) | 0x00100000) >> (20 - k);
    if (j < 0) n = -n;
    p_h -= t;
  }
  t = set_lo(p_l + p_h, 0);
  u = t * lg2_h;
  v = (p_l - (t - p_h)) * lg2 + t * lg2_l;
  z = u + v;
  w = v - (z - u);
  t = z * z;
  t1 = z - t * (P1 + t * (P2 + t * (P3 + t * (P4 + t * P5))));
  r = (z * t1) / (t1 - two) - (w + z * w);
  z = one - (r - z);
  j = HI(z);
  j += shl20(n);
  if ((j >> 20) <= 0) {
    z = scalbn(z, n);
  } else {
    z = set_hi(z, HI(z) + shl20(n));
  }
  return s * z;
}

}  // namespace rw_lua::fdlibm
