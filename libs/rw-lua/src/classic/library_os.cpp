// The classic os functions.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "classic/library_results.hpp"
#include "core/text_util.hpp"
#include "rw/core/result.hpp"
#include "rw/core/text.hpp"
#include "rw/lua/classic/library.hpp"

namespace rw_lua::stdlib {

namespace {

using results::one;

// A decimal floating-point text: optional sign, digits with an optional
// fraction and exponent, or inf, infinity, nan in any case.
std::optional<double> parse_decimal(std::string_view s) {
  bool negative = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  const std::string lower = rw_core::ascii_lower(s);
  double x = 0;
  if (lower == "inf" || lower == "infinity") {
    x = INFINITY;
  } else if (lower == "nan") {
    x = NAN;
  } else {
    if (s.empty() || !(std::isdigit(static_cast<unsigned char>(s[0])) || s[0] == '.')) return std::nullopt;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), x, std::chars_format::general);
    if (end != s.data() + s.size()) return std::nullopt;
    if (ec != std::errc() && ec != std::errc::result_out_of_range) return std::nullopt;
  }
  return negative ? -x : x;
}

std::optional<double> env_fixed_time() {
  const char* raw = std::getenv(kFixedTimeVar);
  if (!raw) return std::nullopt;
  const std::string_view text(raw);
  if (!rw_core::valid_utf8(text)) return std::nullopt;
  return parse_decimal(rw_core::trim(text));
}

void append_padded(std::string& out, std::int64_t v, int width) {
  char buf[32];
  const int n = std::snprintf(buf, sizeof buf, "%0*lld", width, static_cast<long long>(v));
  out.append(buf, static_cast<std::size_t>(n));
}

}  // namespace

std::string format_date(std::string_view format, double t) {
  const std::int64_t total = whole(std::floor(t));
  const std::int64_t days = total / 86400;
  const std::int64_t secs = total % 86400;
  const std::int64_t hour = secs / 3600;
  const std::int64_t minute = (secs % 3600) / 60;
  const std::int64_t second = secs % 60;

  // Days beyond a trillion years make no sense as a date; keeping them there
  // keeps the calendar arithmetic inside the 64-bit range.
  const std::int64_t z = std::clamp<std::int64_t>(days, -(std::int64_t{1} << 40), std::int64_t{1} << 40) + 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  std::int64_t year = yoe + era * 400;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const std::int64_t day = doy - (153 * mp + 2) / 5 + 1;
  const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
  if (month <= 2) ++year;

  const std::string text = detail::utf8_lossy(format);
  std::string out;
  std::size_t i = 0;
  auto char_len = [&](std::size_t at) {
    const std::size_t n = rw_core::utf8_sequence_length(text, at);
    return n == 0 ? std::size_t{1} : n;
  };
  while (i < text.size()) {
    if (text[i] != '%' || i + 1 >= text.size()) {
      const std::size_t n = char_len(i);
      out.append(text, i, n);
      i += n;
      continue;
    }
    const char c = text[i + 1];
    switch (c) {
      case 'H': append_padded(out, hour, 2); break;
      case 'M': append_padded(out, minute, 2); break;
      case 'S': append_padded(out, second, 2); break;
      case 'd': append_padded(out, day, 2); break;
      case 'm': append_padded(out, month, 2); break;
      case 'y': append_padded(out, year % 100, 2); break;
      case 'Y': append_padded(out, year, 4); break;
      default: {
        const std::size_t n = char_len(i + 1);
        out.append(text, i + 1, n);
        i += 1 + n;
        continue;
      }
    }
    i += 2;
  }
  return out;
}

Results os_date(State& state, Args args) {
  RW_TRY_ASSIGN(LStr format, str_arg(args, 0, "date"));
  double t = 0;
  if (auto given = num_arg(args, 1, "date"); given.ok()) {
    t = *given;
  } else if (auto env = env_fixed_time()) {
    t = *env;
  } else if (state.fixed_clock) {
    t = *state.fixed_clock;
  }
  return one(Value::str(format_date(format->view(), t)));
}

Results os_exit(State&, Args) {
  return LuaError::runtime("exit is not available: this host gives scripts no access to the machine");
}

Results os_getenv(State&, Args args) {
  RW_TRY_ASSIGN(LStr name_bytes, str_arg(args, 0, "getenv"));
  const std::string name = detail::utf8_lossy(name_bytes->view());
  if (!name.starts_with(kEnvPrefix) || name.find('\0') != std::string::npos) return one(Value());
  const char* raw = std::getenv(name.c_str());
  if (!raw || !rw_core::valid_utf8(raw)) return one(Value());
  return one(Value::str(raw));
}

}  // namespace rw_lua::stdlib
