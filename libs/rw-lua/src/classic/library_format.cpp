// The classic "format". Its number forms differ from C's on purpose: "%e"
// writes the exponent without "+" and leading zeros, "%g" writes the
// shortest decimal that reads back as the same number, never with an
// exponent. Bytes of strings pass through unchanged, so text in any
// single-byte code page survives "%s".
#include <algorithm>
#include <charconv>
#include <cmath>

#include "rw/core/result.hpp"
#include "rw/core/text.hpp"
#include "rw/lua/classic/library.hpp"
#include "rw/lua/core/num.hpp"

namespace rw_lua::stdlib {

namespace {

// Digits after the point that "%e" and "%f" can write.
constexpr std::uint64_t kMaxPrecision = 65535;

struct Spec {
  bool left = false;   // "-"
  bool zero = false;   // "0"
  bool plus = false;   // "+"
  bool space = false;  // " "
  std::optional<std::uint64_t> width;
  std::optional<std::uint64_t> precision;
};

std::uint64_t read_number(std::string_view fmt, std::size_t& i) {
  std::uint64_t v = 0;
  while (i < fmt.size() && fmt[i] >= '0' && fmt[i] <= '9') {
    const auto d = static_cast<std::uint64_t>(fmt[i] - '0');
    v = v > (UINT64_MAX - d) / 10 ? UINT64_MAX : v * 10 + d;
    ++i;
  }
  return v;
}

std::string sign_of(bool negative, const Spec& spec) {
  if (negative) return "-";
  if (spec.plus) return "+";
  if (spec.space) return " ";
  return "";
}

// The magnitude of x's integer value.
std::uint64_t magnitude(double x) {
  const std::int64_t v = whole(x);
  return v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
}

std::string digits_in_base(std::uint64_t v, unsigned base, bool upper) {
  const char* set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  std::string out;
  do {
    out.insert(out.begin(), set[v % base]);
    v /= base;
  } while (v != 0);
  return out;
}

// The magnitude of a float as text by a to_chars form.
template <class... Extra>
std::string chars_of(double x, std::size_t room, Extra... extra) {
  std::string buf(room, '\0');
  auto res = std::to_chars(buf.data(), buf.data() + buf.size(), x, extra...);
  buf.resize(static_cast<std::size_t>(res.ptr - buf.data()));
  return buf;
}

std::string float_body(double mag, char conv, std::uint64_t precision) {
  if (std::isinf(mag)) return conv == 'E' ? "INF" : "inf";
  if (std::isnan(mag)) return conv == 'E' ? "NAN" : "NaN";
  const int prec = static_cast<int>(std::min(precision, kMaxPrecision));
  switch (conv) {
    case 'f': return chars_of(mag, 330 + static_cast<std::size_t>(prec), std::chars_format::fixed, prec);
    case 'g':
    case 'G': return chars_of(mag, 400, std::chars_format::fixed);
    default: break;
  }
  std::string text = chars_of(mag, 32 + static_cast<std::size_t>(prec), std::chars_format::scientific, prec);
  // "1.23e+03" becomes "1.23e3", "1.2e-04" becomes "1.2e-4".
  const std::size_t e = text.find('e');
  std::string mantissa = text.substr(0, e);
  std::string_view exp = std::string_view(text).substr(e + 1);
  const bool negative = exp.starts_with('-');
  if (!exp.empty() && (exp[0] == '-' || exp[0] == '+')) exp.remove_prefix(1);
  while (exp.size() > 1 && exp[0] == '0') exp.remove_prefix(1);
  std::string out = mantissa + "e" + (negative ? "-" : "") + std::string(exp);
  if (conv == 'E') {
    for (char& c : out) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  }
  return out;
}

std::string quoted(std::string_view s) {
  std::string out = "\"";
  for (const char c : s) {
    switch (c) {
      case '\0': out += "\\0"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      default: out += c;
    }
  }
  out += '"';
  return out;
}

}  // namespace

Results str_format(State& state, Args args) {
  RW_TRY_ASSIGN(LStr fmt_str, str_arg(args, 0, "format"));
  const std::string_view fmt = fmt_str->view();
  std::string out;
  std::uint64_t charged = 0;
  std::size_t arg = 1;
  std::size_t i = 0;
  while (i < fmt.size()) {
    if (fmt[i] != '%') {
      const std::size_t next = std::min(fmt.find('%', i), fmt.size());
      out.append(fmt.substr(i, next - i));
      i = next;
      continue;
    }
    ++i;
    Spec spec;
    for (; i < fmt.size(); ++i) {
      const char f = fmt[i];
      if (f == '-') {
        spec.left = true;
      } else if (f == '0') {
        spec.zero = true;
      } else if (f == '+') {
        spec.plus = true;
      } else if (f == ' ') {
        spec.space = true;
      } else {
        break;
      }
    }
    if (i < fmt.size() && fmt[i] >= '0' && fmt[i] <= '9') spec.width = read_number(fmt, i);
    if (i < fmt.size() && fmt[i] == '.') {
      ++i;
      spec.precision = read_number(fmt, i);
    }
    if (spec.width || spec.precision) {
      const std::uint64_t room = std::max(spec.width.value_or(0), spec.precision.value_or(0));
      RW_TRY(check_string_size(room));
      RW_TRY(state.charge_alloc(room));
      charged += room;
    }
    if (i >= fmt.size() || fmt[i] == '%') {
      out += '%';
      if (i < fmt.size()) ++i;
      continue;
    }
    const char conv = fmt[i++];
    std::string text;
    auto number = [&]() { return num_arg(args, arg++, "format"); };
    switch (conv) {
      case 'd':
      case 'i':
      case 'u': {
        RW_TRY_ASSIGN(const double x, number());
        text = sign_of(whole(x) < 0, spec) + digits_in_base(magnitude(x), 10, false);
        break;
      }
      case 'x':
      case 'X':
      case 'o': {
        RW_TRY_ASSIGN(const double x, number());
        const bool negative = x < 0 || (x == 0 && std::signbit(x));
        text = sign_of(negative, spec) + digits_in_base(magnitude(x), conv == 'o' ? 8 : 16, conv == 'X');
        break;
      }
      case 'c': {
        RW_TRY_ASSIGN(const double x, number());
        std::uint64_t v = 0;
        if (x >= 18446744073709551616.0) {
          v = UINT64_MAX;
        } else if (x >= 1) {
          v = static_cast<std::uint64_t>(x);
        }
        text = std::string(1, static_cast<char>(static_cast<std::uint8_t>(v & 0xFF)));
        break;
      }
      case 'e':
      case 'E':
      case 'f':
      case 'g':
      case 'G': {
        RW_TRY_ASSIGN(const double x, number());
        text = sign_of(std::signbit(x), spec) + float_body(std::fabs(x), conv, spec.precision.value_or(6));
        break;
      }
      case 's': {
        const Value v = arg < args.size() ? args[arg] : Value();
        ++arg;
        if (auto bytes = v.to_bytes()) {
          std::string_view b = (*bytes)->view();
          if (spec.precision && *spec.precision < b.size()) b = b.substr(0, *spec.precision);
          text = b;
        } else {
          text = value::short_describe(v);
        }
        break;
      }
      case 'q': {
        const Value v = arg < args.size() ? args[arg] : Value();
        ++arg;
        if (v.is_str()) {
          text = quoted(v.str_ptr()->view());
        } else if (v.is_number()) {
          text = num::format_number_prec(v.number_value(), 16);
        } else {
          text = value::short_describe(v);
        }
        break;
      }
      default:
        // An unknown conversion writes its own character code.
        text = std::to_string(static_cast<unsigned>(static_cast<std::uint8_t>(conv)));
        break;
    }
    if (spec.width && *spec.width > text.size()) {
      const std::size_t pad = static_cast<std::size_t>(*spec.width - text.size());
      if (spec.left) {
        text.append(pad, ' ');
      } else {
        text.insert(0, pad, spec.zero ? '0' : ' ');
      }
    }
    RW_TRY(check_string_size(out.size() + text.size()));
    out += text;
  }
  if (out.size() > charged) RW_TRY(state.charge_alloc(out.size() - charged));
  return std::vector<Value>{Value::str(out)};
}

}  // namespace rw_lua::stdlib
