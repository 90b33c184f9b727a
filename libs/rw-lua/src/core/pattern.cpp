#include "rw/lua/core/pattern.hpp"

#include <algorithm>

#include "rw/core/result.hpp"
#include "rw/lua/vm.hpp"

namespace rw_lua::pattern {

namespace {

bool is_quantifier(char c) { return c == '*' || c == '+' || c == '-' || c == '?'; }

Quant quant_of(char c) {
  switch (c) {
    case '+': return Quant::Plus;
    case '-': return Quant::Minus;
    case '?': return Quant::Question;
    default: return Quant::Star;
  }
}

Class single(std::uint8_t b) {
  Class c;
  c.add(b);
  return c;
}

std::uint8_t byte_at(std::string_view s, std::size_t i) { return static_cast<std::uint8_t>(s[i]); }

LuaError malformed(std::string_view what) { return LuaError::syntax(std::string("malformed pattern (") + std::string(what) + ")"); }

}  // namespace

Class Class::any() noexcept {
  Class c;
  c.negate();
  return c;
}

namespace {

std::optional<Class> build_named(std::uint8_t letter) noexcept {
  Class c;
  switch (letter) {
    case 'a': c.add_range('A', 'Z'), c.add_range('a', 'z'); break;
    case 'l': c.add_range('a', 'z'); break;
    case 'u': c.add_range('A', 'Z'); break;
    case 'd': c.add_range('0', '9'); break;
    case 'x': c.add_range('0', '9'), c.add_range('A', 'F'), c.add_range('a', 'f'); break;
    case 'w': c.add_range('0', '9'), c.add_range('A', 'Z'), c.add_range('a', 'z'); break;
    case 's': c.add_range(9, 13), c.add(' '); break;
    case 'p': c.add_range(33, 47), c.add_range(58, 64), c.add_range(91, 96), c.add_range(123, 126); break;
    case 'c': c.add_range(0, 31), c.add(127); break;
    default: return std::nullopt;
  }
  return c;
}

}  // namespace

std::optional<Class> Class::named(std::uint8_t letter) noexcept {
  // Built once: patterns are compiled on every library call.
  static const auto kNamed = [] {
    std::array<std::optional<Class>, 256> table{};
    for (unsigned b = 0; b < table.size(); ++b) table[b] = build_named(static_cast<std::uint8_t>(b));
    return table;
  }();
  return kNamed[letter];
}

void push_quant(std::vector<Pat>& out, const Class& cls, std::string_view pattern, std::size_t* pos) {
  Pat p;
  p.cls = cls;
  if (*pos < pattern.size() && is_quantifier(pattern[*pos])) {
    p.kind = Pat::Kind::Quant;
    p.quant = quant_of(pattern[*pos]);
    ++*pos;
  } else {
    p.kind = Pat::Kind::Single;
  }
  out.push_back(std::move(p));
}

LuaResult<std::vector<Pat>> compile(std::string_view pattern) {
  std::vector<Pat> out;
  out.reserve(pattern.size());
  std::size_t captures = 0;
  const std::size_t n = pattern.size();
  std::size_t i = 0;
  auto simple = [&](Pat::Kind kind) {
    Pat p;
    p.kind = kind;
    out.push_back(p);
  };
  while (i < n) {
    const char c = pattern[i];
    if (c == '^' && i == 0) {
      simple(Pat::Kind::Start);
      ++i;
    } else if (c == '$' && i + 1 == n) {
      simple(Pat::Kind::End);
      ++i;
    } else if (c == '(') {
      if (i + 1 < n && pattern[i + 1] == ')') {
        simple(Pat::Kind::Open);
        simple(Pat::Kind::Close);
        i += 2;
      } else {
        simple(Pat::Kind::Open);
        ++captures;
        ++i;
      }
    } else if (c == ')') {
      simple(Pat::Kind::Close);
      ++i;
    } else if (c == '.') {
      ++i;
      push_quant(out, Class::any(), pattern, &i);
    } else if (c == '%') {
      if (i + 1 >= n) {
        ++i;
        push_quant(out, single('%'), pattern, &i);
        continue;
      }
      const std::uint8_t letter = byte_at(pattern, i + 1);
      if (letter == 'b') {
        if (i + 3 >= n || pattern[i + 2] == '\0' || pattern[i + 3] == '\0') {
          return malformed("missing arguments to `%b'");
        }
        Pat p;
        p.kind = Pat::Kind::Balance;
        p.byte = byte_at(pattern, i + 2);
        p.close = byte_at(pattern, i + 3);
        out.push_back(p);
        i += 4;
        continue;
      }
      i += 2;
      if (auto named = Class::named(letter)) {
        push_quant(out, *named, pattern, &i);
      } else {
        push_quant(out, single(letter), pattern, &i);
      }
    } else if (c == '[') {
      ++i;
      Class set;
      bool negated = false;
      if (i < n && pattern[i] == '^') {
        negated = true;
        ++i;
      }
      if (i < n && pattern[i] == ']') {
        set.add(']');
        ++i;
      }
      bool closed = false;
      while (i < n) {
        const char m = pattern[i];
        if (m == ']') {
          closed = true;
          ++i;
          break;
        }
        if (m == '%') {
          if (i + 1 >= n) break;
          const std::uint8_t letter = byte_at(pattern, i + 1);
          if (auto named = Class::named(letter)) {
            set.add_class(*named);
          } else {
            set.add(letter);
          }
          i += 2;
        } else if (i + 2 < n && pattern[i + 1] == '-' && pattern[i + 2] != ']') {
          const std::uint8_t from = byte_at(pattern, i);
          const std::uint8_t to = byte_at(pattern, i + 2);
          if (from <= to) set.add_range(from, to);
          i += 3;
        } else {
          set.add(static_cast<std::uint8_t>(m));
          ++i;
        }
      }
      if (!closed) return malformed("missing `]'");
      if (negated) set.negate();
      push_quant(out, set, pattern, &i);
    } else {
      Pat p;
      p.byte = static_cast<std::uint8_t>(c);
      if (i + 1 < n && is_quantifier(pattern[i + 1])) {
        p.kind = Pat::Kind::QuantChar;
        p.quant = quant_of(pattern[i + 1]);
        i += 2;
      } else {
        p.kind = Pat::Kind::Char;
        ++i;
      }
      out.push_back(p);
    }
  }
  if (captures > kMaxCaptures) return LuaError::syntax("too many captures");
  return out;
}

LuaStatus Matcher::flush_work() {
  const std::size_t units = pending_;
  pending_ = 0;
  if (budget_ == nullptr || units == 0) return {};
  return budget_->charge_work(units);
}

LuaResult<std::optional<std::size_t>> Matcher::match(std::string_view subject, std::size_t start,
                                                     std::vector<Capture>& caps) {
  opens_.clear();
  return match_from(0, subject, start, opens_, caps);
}

LuaResult<std::optional<std::size_t>> Matcher::match_from(std::size_t index, std::string_view subject,
                                                          std::size_t pos, std::vector<std::size_t>& opens,
                                                          std::vector<Capture>& caps) {
  auto result = run(index, subject, pos, opens, caps);
  // What is left of the attempt's work is charged now, so that many small
  // attempts add up.
  if (auto flushed = flush_work(); !flushed.ok()) return std::move(flushed).error();
  return result;
}

LuaResult<std::optional<std::size_t>> Matcher::run(std::size_t index, std::string_view subject, std::size_t pos,
                                                   std::vector<std::size_t>& opens, std::vector<Capture>& caps) {
  const std::vector<Pat>& elems = *elems_;
  const std::size_t n = elems.size();
  const std::size_t len = subject.size();
  const auto* s = reinterpret_cast<const std::uint8_t*>(subject.data());
  choices_.clear();
  trail_.clear();
  const std::size_t entry_caps = caps.size();

  auto undo_to = [&](std::size_t mark) {
    while (trail_.size() > mark) {
      const Undo u = trail_.back();
      trail_.pop_back();
      if (u.closed) {
        opens.push_back(u.pos);
      } else if (!opens.empty()) {
        opens.pop_back();
      }
    }
  };

  std::size_t k = index;
  std::size_t i = pos;
  for (;;) {
    bool ok = true;
    if (k >= n) return std::optional<std::size_t>(i);
    RW_TRY(work(1));
    const Pat& p = elems[k];
    switch (p.kind) {
      case Pat::Kind::Single:
        ok = i < len && p.cls.has(s[i]);
        ++i;
        break;
      case Pat::Kind::Char:
        ok = i < len && s[i] == p.byte;
        ++i;
        break;
      case Pat::Kind::Start:
        ok = i == 0;
        break;
      case Pat::Kind::End:
        ok = i == len;
        break;
      case Pat::Kind::Quant:
      case Pat::Kind::QuantChar: {
        std::size_t m = 0;
        if (p.kind == Pat::Kind::Quant) {
          while (i + m < len && p.cls.has(s[i + m])) ++m;
        } else {
          while (i + m < len && s[i + m] == p.byte) ++m;
        }
        RW_TRY(work(m));
        std::size_t first = m;
        std::size_t last = 0;
        switch (p.quant) {
          case Quant::Plus: last = 1; break;
          case Quant::Star: break;
          case Quant::Question: first = std::min<std::size_t>(m, 1); break;
          case Quant::Minus: first = 0, last = m; break;
        }
        if (p.quant == Quant::Plus && m == 0) {
          ok = false;
          break;
        }
        choices_.push_back(Choice{k, i, first, last, caps.size(), trail_.size()});
        i += first;
        break;
      }
      case Pat::Kind::Open:
        opens.push_back(i);
        trail_.push_back(Undo{false, 0});
        break;
      case Pat::Kind::Close: {
        if (opens.empty()) {
          ok = false;
          break;
        }
        const std::size_t st = opens.back();
        opens.pop_back();
        caps.push_back(Capture{st, i});
        trail_.push_back(Undo{true, st});
        break;
      }
      case Pat::Kind::Balance: {
        ok = false;
        if (i + 1 < len && s[i] == p.byte) {
          std::size_t depth = 1;
          std::size_t j = i + 1;
          for (; j < len; ++j) {
            if (s[j] == p.byte) {
              ++depth;
            } else if (s[j] == p.close && --depth == 0) {
              ok = true;
              break;
            }
          }
          RW_TRY(work(j - i));
          if (ok) i = j + 1;
        }
        break;
      }
    }
    if (ok) {
      ++k;
      continue;
    }
    // Backtrack to the newest quantifier that has a length left to try.
    bool resumed = false;
    while (!choices_.empty()) {
      Choice& c = choices_.back();
      undo_to(c.trail);
      caps.resize(c.caps);
      if (c.len == c.last) {
        choices_.pop_back();
        continue;
      }
      c.len = c.len < c.last ? c.len + 1 : c.len - 1;
      k = c.k + 1;
      i = c.at + c.len;
      resumed = true;
      break;
    }
    if (!resumed) {
      undo_to(0);
      caps.resize(entry_caps);
      return std::optional<std::size_t>();
    }
  }
}

std::optional<std::size_t> match_at(const std::vector<Pat>& elems, std::string_view subject, std::size_t start,
                                    std::vector<Capture>& caps) {
  Matcher m(elems);
  return m.match(subject, start, caps).value();
}

std::optional<std::size_t> match_here_at(const std::vector<Pat>& elems, std::size_t index, std::string_view subject,
                                         std::size_t pos, std::vector<std::size_t>& opens,
                                         std::vector<Capture>& caps) {
  Matcher m(elems);
  return m.match_from(index, subject, pos, opens, caps).value();
}

}  // namespace rw_lua::pattern
