// The time stamps of the log, the crash reports and emergency save names.
#include <time.h>

#include "spine/gamelog.hpp"

namespace emberlane::gamelog {
namespace {

struct Civil {
  std::int64_t year;
  unsigned month;  // 1..12
  unsigned day;    // 1..31
};

// Days since 1970-01-01 to a date of the proleptic Gregorian calendar, by
// whole 400-year eras that start on March 1st (so the leap day ends a year).
Civil civil_from_days(std::int64_t z) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<std::uint64_t>(z - era * 146097);          // [0, 146096]
  const std::uint64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;  // [0, 399]
  const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
  const std::uint64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);     // [0, 365]
  const std::uint64_t mp = (5 * doy + 2) / 153;                          // [0, 11]
  const auto d = static_cast<unsigned>(doy - (153 * mp + 2) / 5 + 1);
  const auto m = static_cast<unsigned>(mp < 10 ? mp + 3 : mp - 9);
  return Civil{y + (m <= 2 ? 1 : 0), m, d};
}

// Writes `value` in decimal, zero-padded to `width` digits; returns the end.
char* put_number(char* out, std::uint64_t value, int width) {
  char digits[20];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  for (int i = n; i < width; ++i) *out++ = '0';
  while (n > 0) *out++ = digits[--n];
  return out;
}

}  // namespace

std::uint64_t now_seconds() {
  struct timespec ts {};
  if (::clock_gettime(CLOCK_REALTIME, &ts) != 0 || ts.tv_sec < 0) return 0;
  return static_cast<std::uint64_t>(ts.tv_sec);
}

std::size_t stamp_into(std::uint64_t seconds, char* out) {
  const auto days = static_cast<std::int64_t>(seconds / 86400);
  const std::uint64_t rest = seconds % 86400;
  const Civil c = civil_from_days(days);
  char* p = put_number(out, static_cast<std::uint64_t>(c.year), 4);
  p = put_number(p, c.month, 2);
  p = put_number(p, c.day, 2);
  *p++ = '-';
  p = put_number(p, rest / 3600, 2);
  p = put_number(p, rest / 60 % 60, 2);
  p = put_number(p, rest % 60, 2);
  return static_cast<std::size_t>(p - out);
}

std::string stamp(std::uint64_t seconds) {
  char buf[kStampMax];
  return std::string(buf, stamp_into(seconds, buf));
}

}  // namespace emberlane::gamelog
