// The text reader of the music scripts. It does not run a script: it collects
// the calls written Name{...} and follows only `if` conditions on the two
// add-on flags. It is a scanner over bytes with a step counter; it recurses
// only into blocks, tables and values, each bounded by the nesting depth, so
// no text can exhaust the stack, and every loop pass counts a step, so no text
// keeps it busy for long.
#include <charconv>
#include <cstdint>
#include <limits>

#include "rw/audio/stream_script.hpp"
#include "rw/core/text.hpp"

namespace rw_audio::stream {

using rw_core::cat;
using rw_core::Error;
using rw_core::ErrorKind;
using rw_core::Result;
using rw_core::Status;

class Parser {
 public:
  Parser(std::string_view text, bool addon1, bool addon2) : text_(text), addon1_(addon1), addon2_(addon2) {}

  Result<std::vector<DeclCall>> run() {
    if (text_.size() > kMaxScriptBytes) {
      return Error(ErrorKind::Limit,
                   cat("stream script: ", text_.size(), " bytes exceeds the ", kMaxScriptBytes, " bound"));
    }
    std::vector<DeclCall> out;
    RW_TRY(block(0, out));
    return out;
  }

 private:
  using Calls = std::vector<DeclCall>;
  using MaybeValue = std::optional<Value>;

  static bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
  static bool is_digit(char c) { return c >= '0' && c <= '9'; }

  bool at_end() const { return pos_ >= text_.size(); }
  // The byte at the reading position, or 0 at the end (0 starts nothing).
  char peek() const { return at_end() ? '\0' : text_[pos_]; }
  bool next_is(std::size_t offset, char c) const { return pos_ + offset < text_.size() && text_[pos_ + offset] == c; }
  void advance() {
    if (!at_end()) ++pos_;
  }

  static Error over_steps() { return Error(ErrorKind::Limit, cat("stream script: over ", kMaxParseSteps, " parse steps")); }

  Status step() {
    if (++steps_ > kMaxParseSteps) return over_steps();
    return {};
  }

  // A list loop whose value took nothing from the text (a table opened past
  // the nesting bound reads as empty and leaves its '{') would repeat that
  // pass unchanged until the step bound stops it; its error comes at once.
  static Status check_progress(const MaybeValue& value, std::size_t before, std::size_t after) {
    if (value && before == after) return over_steps();
    return {};
  }

  // Moves past the next "]]" at or after `from`, or to the end.
  void skip_to_close(std::size_t from) {
    const auto close = text_.find("]]", from);
    pos_ = close == std::string_view::npos ? text_.size() : close + 2;
  }

  // White space, "--" line comments (the line feed stays) and "--[[ ]]"
  // long comments.
  void skip_trivia() {
    while (!at_end()) {
      const char c = text_[pos_];
      if (c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r') {
        ++pos_;
      } else if (c == '-' && next_is(1, '-')) {
        if (next_is(2, '[') && next_is(3, '[')) {
          skip_to_close(pos_ + 4);
        } else {
          const auto line_end = text_.find('\n', pos_ + 2);
          pos_ = line_end == std::string_view::npos ? text_.size() : line_end;
        }
      } else {
        break;
      }
    }
  }

  // The identifier at the reading position (empty when none), not consumed.
  std::string_view peek_identifier() const {
    if (at_end() || !is_letter(text_[pos_])) return {};
    std::size_t end = pos_ + 1;
    while (end < text_.size() && (is_letter(text_[end]) || is_digit(text_[end]))) ++end;
    return text_.substr(pos_, end - pos_);
  }

  std::string_view take_identifier() {
    const std::string_view word = peek_identifier();
    pos_ += word.size();
    return word;
  }

  // A quoted text from its opening mark: a backslash takes the next byte as
  // it stands; an unterminated text runs to the end.
  std::string quoted_text(bool keep) {
    const char mark = text_[pos_++];
    std::string raw;
    while (!at_end()) {
      char c = text_[pos_++];
      if (c == mark) break;
      if (c == '\\') {
        if (at_end()) break;
        c = text_[pos_++];
      }
      if (keep) raw += c;
    }
    return keep ? rw_core::lossy_utf8(raw) : std::string();
  }

  Status block(unsigned depth, Calls& out) {
    if (depth > kMaxNesting) return Error(ErrorKind::Limit, cat("stream script: nesting over ", kMaxNesting));
    for (;;) {
      RW_TRY(step());
      skip_trivia();
      const std::string_view word = peek_identifier();
      if (word.empty() || word == "end" || word == "else" || word == "elseif" || word == "until") return {};
      if (word == "if") {
        pos_ += word.size();
        RW_TRY(if_chain(depth, out));
      } else if (word == "function") {
        pos_ += word.size();
        RW_TRY(function_body(depth, out));
      } else if (word == "do" || word == "for" || word == "local" || word == "while" || word == "return" ||
                 word == "repeat") {
        RW_TRY(skip_statement(depth));
      } else {
        pos_ += word.size();
        skip_trivia();
        const char c = peek();
        if (c == '{') {
          RW_TRY_ASSIGN(Table table, read_table(depth + 1));
          out.push_back(DeclCall{std::string(word), std::move(table.fields)});
        } else if (c == '(') {
          RW_TRY(skip_group());
        } else if (c == '=') {
          RW_TRY(skip_statement(depth));
        }
      }
    }
  }

  // After "function": an optional name and parameter list, then the body,
  // whose calls count as the enclosing block's.
  Status function_body(unsigned depth, Calls& out) {
    skip_trivia();
    take_identifier();
    skip_trivia();
    if (peek() == '(') RW_TRY(skip_group());
    RW_TRY(block(depth + 1, out));
    skip_trivia();
    if (peek_identifier() == "end") pos_ += 3;
    return {};
  }

  // After "if": the calls of the first branch whose condition holds (an
  // "else" always holds) join the output; the other branches are read and
  // dropped.
  Status if_chain(unsigned depth, Calls& out) {
    bool taken = condition();
    Calls chosen;
    RW_TRY(block(depth + 1, chosen));
    if (!taken) chosen.clear();
    for (;;) {
      skip_trivia();
      const std::string_view word = peek_identifier();
      if (word != "elseif" && word != "else") {
        if (word == "end") pos_ += word.size();
        break;
      }
      pos_ += word.size();
      const bool holds = word == "else" || condition();
      Calls branch;
      RW_TRY(block(depth + 1, branch));
      if (!taken && holds) {
        chosen = std::move(branch);
        taken = true;
      }
    }
    for (auto& call : chosen) out.push_back(std::move(call));
    return {};
  }

  // An optional "not", one flag name and an optional "then"; any other name
  // (or none) is false.
  bool condition() {
    skip_trivia();
    bool negate = false;
    if (peek_identifier() == "not") {
      pos_ += 3;
      negate = true;
      skip_trivia();
    }
    const std::string_view word = take_identifier();
    const bool value = word == "SndAddonInstalled" ? addon1_ : word == "SndAddon2Installed" ? addon2_ : false;
    skip_trivia();
    if (peek_identifier() == "then") pos_ += 4;
    return negate != value;
  }

  // Consumes a statement the reader does not model, character by character,
  // up to a ';' (kept), a parenthesised group, an assignment's first value or
  // a table, whichever comes first.
  Status skip_statement(unsigned depth) {
    for (;;) {
      RW_TRY(step());
      skip_trivia();
      switch (peek()) {
        case '\0':
          if (at_end()) return {};
          break;
        case ';':
          return {};
        case '(':
          return skip_group();
        case '=': {
          ++pos_;
          RW_TRY(read_value(depth + 1));
          return {};
        }
        case '{': {
          RW_TRY(read_table(depth + 1));
          return {};
        }
        default:
          break;
      }
      ++pos_;
    }
  }

  // From a '(' to the ')' that closes it (or the end); quoted texts are
  // passed over whole.
  Status skip_group() {
    std::uint64_t open = 0;
    while (!at_end()) {
      RW_TRY(step());
      const char c = text_[pos_];
      if (c == '"' || c == '\'') {
        quoted_text(false);
        continue;
      }
      ++pos_;
      if (c == '(') {
        ++open;
      } else if (c == ')' && open > 0 && --open == 0) {
        return {};
      }
    }
    return {};
  }

  // From a '[' to the ']' that closes it (or the end).
  void skip_brackets() {
    std::uint64_t open = 0;
    while (!at_end()) {
      const char c = text_[pos_++];
      if (c == '[') {
        ++open;
      } else if (c == ']' && open > 0 && --open == 0) {
        return;
      }
    }
  }

  // The '-' or first digit and every digit and '.' after it, as a decimal
  // float; none (the characters stay consumed) when they do not form one.
  MaybeValue read_number() {
    const std::size_t start = pos_++;
    while (!at_end() && (is_digit(text_[pos_]) || text_[pos_] == '.')) ++pos_;
    const char* first = text_.data() + start;
    const char* last = text_.data() + pos_;
    double x = 0;
    const auto [end, ec] = std::from_chars(first, last, x);
    if (end != last) return std::nullopt;
    if (ec == std::errc::result_out_of_range) {
      // Without an exponent only a whole part above the float range
      // overflows; anything else is too small and reads as zero.
      const char* digits = first + (*first == '-' ? 1 : 0);
      bool large = false;
      for (const char* p = digits; p != last && *p != '.'; ++p) large = large || *p != '0';
      x = large ? std::numeric_limits<double>::infinity() : 0.0;
      if (*first == '-') x = -x;
    } else if (ec != std::errc()) {
      return std::nullopt;
    }
    return Value{x};
  }

  Result<MaybeValue> read_value(unsigned depth) {
    RW_TRY(step());
    if (depth > kMaxNesting) return MaybeValue();
    skip_trivia();
    if (at_end()) return MaybeValue();
    const char c = text_[pos_];
    if (c == '"' || c == '\'') return MaybeValue(Value{quoted_text(true)});
    if (c == '-' || is_digit(c)) return read_number();
    if (c == '[' && next_is(1, '[')) {
      skip_to_close(pos_ + 2);
      return MaybeValue(Value{std::string()});
    }
    if (c == '{') {
      RW_TRY_ASSIGN(Table table, read_table(depth + 1));
      return MaybeValue(Value{std::move(table)});
    }
    if (is_letter(c)) {
      const std::string_view word = take_identifier();
      skip_trivia();
      if (peek() == '(') {
        ++pos_;
        RW_TRY_ASSIGN(auto args, read_arguments(depth));
        return MaybeValue(Value{Call{std::string(word), std::move(args)}});
      }
      if (word == "true" || word == "TRUE") return MaybeValue(Value{1.0});
      if (word == "false" || word == "FALSE") return MaybeValue(Value{0.0});
      return MaybeValue(Value{Name{std::string(word)}});
    }
    ++pos_;
    return MaybeValue();
  }

  // After '(': values up to the closing ')' (or the end); the first
  // kMaxListItems are kept.
  Result<std::vector<Value>> read_arguments(unsigned depth) {
    std::vector<Value> args;
    for (;;) {
      RW_TRY(step());
      skip_trivia();
      if (at_end()) break;
      const char c = text_[pos_];
      if (c == ',') {
        ++pos_;
        continue;
      }
      if (c == ')') {
        ++pos_;
        break;
      }
      const std::size_t before = pos_;
      RW_TRY_ASSIGN(auto value, read_value(depth + 1));
      RW_TRY(check_progress(value, before, pos_));
      if (!value) {
        advance();
      } else if (args.size() < kMaxListItems) {
        args.push_back(std::move(*value));
      }
    }
    return args;
  }

  // A table from its '{': positional items, nested declarations Name{...}
  // and fields Name = value. Bracketed keys are passed over and lost.
  Result<Table> read_table(unsigned depth) {
    Table table;
    if (depth > kMaxNesting) return table;
    skip_trivia();
    if (peek() != '{') return table;
    ++pos_;
    const auto add_item = [&](Value value) {
      if (table.items.size() < kMaxListItems) table.items.push_back(std::move(value));
    };
    for (;;) {
      RW_TRY(step());
      skip_trivia();
      if (at_end()) break;
      const char c = text_[pos_];
      if (c == ',' || c == ';') {
        ++pos_;
        continue;
      }
      if (c == '[') {
        skip_brackets();
        continue;
      }
      if (c == '}') {
        ++pos_;
        break;
      }
      if (is_letter(c)) {
        const std::size_t start = pos_;
        const std::string_view word = take_identifier();
        skip_trivia();
        const char next = peek();
        if (next == '=') {
          ++pos_;
          RW_TRY_ASSIGN(auto value, read_value(depth + 1));
          if (value) table.fields.insert_or_assign(std::string(word), std::move(*value));
          continue;
        }
        if (next == '(') {
          ++pos_;
          RW_TRY_ASSIGN(auto args, read_arguments(depth + 1));
          add_item(Value{Call{std::string(word), std::move(args)}});
          continue;
        }
        if (next == '{') {
          RW_TRY_ASSIGN(Table inner, read_table(depth + 1));
          if (table.decls.size() < kMaxListItems) table.decls.emplace_back(std::string(word), std::move(inner.fields));
          continue;
        }
        pos_ = start;  // read again, as a positional value
      }
      const std::size_t before = pos_;
      RW_TRY_ASSIGN(auto value, read_value(depth + 1));
      RW_TRY(check_progress(value, before, pos_));
      if (value) {
        add_item(std::move(*value));
      } else {
        advance();
      }
    }
    return table;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  std::uint64_t steps_ = 0;
  bool addon1_;
  bool addon2_;
};

Result<std::vector<DeclCall>> parse_calls(std::string_view text, bool addon1, bool addon2) {
  return Parser(text, addon1, addon2).run();
}

}  // namespace rw_audio::stream
