#include "rw/core/json_read.hpp"

#include <algorithm>
#include <iterator>
#include <nlohmann/json.hpp>

#include "rw/core/json_write.hpp"
#include "rw/core/text.hpp"

namespace rw_core::json {
namespace {

// A character iterator that records how far the parser has read, so that
// each parse event knows where it is in the text.
struct TrackingIterator {
  using iterator_category = std::forward_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  const char* p = nullptr;
  const char** furthest = nullptr;

  reference operator*() const { return *p; }
  TrackingIterator& operator++() {
    ++p;
    if (p > *furthest) *furthest = p;
    return *this;
  }
  TrackingIterator operator++(int) {
    TrackingIterator t = *this;
    ++*this;
    return t;
  }
  bool operator==(const TrackingIterator& o) const { return p == o.p; }
  bool operator!=(const TrackingIterator& o) const { return p != o.p; }
};

class Builder : public nlohmann::json_sax<nlohmann::json> {
 public:
  Builder(const char* begin, const char** furthest) : begin_(begin), furthest_(furthest) {}

  bool null() override { return leaf(Node{}); }
  bool boolean(bool v) override {
    Node n;
    n.type = Node::Type::Bool;
    n.boolean = v;
    return leaf(std::move(n));
  }
  bool number_integer(number_integer_t v) override {
    Node n;
    n.type = Node::Type::Int;
    n.i = v;
    return leaf(std::move(n));
  }
  bool number_unsigned(number_unsigned_t v) override {
    Node n;
    n.type = Node::Type::UInt;
    n.u = v;
    return leaf(std::move(n));
  }
  bool number_float(number_float_t v, const string_t&) override {
    Node n;
    n.type = Node::Type::Float;
    n.f = v;
    return leaf(std::move(n));
  }
  bool string(string_t& v) override {
    Node n;
    n.type = Node::Type::String;
    n.s = std::move(v);
    return leaf(std::move(n));
  }
  bool binary(binary_t&) override { return false; }
  bool start_object(std::size_t) override { return open(Node::Type::Object); }
  bool key(string_t& v) override {
    stack_.back().keys.push_back(std::move(v));
    return true;
  }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(Node::Type::Array); }
  bool end_array() override { return close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) override {
    message_ = ex.what();
    return false;
  }

  Node root;
  std::string message_;
  bool too_deep = false;

 private:
  std::size_t offset() const { return static_cast<std::size_t>(*furthest_ - begin_); }
  bool leaf(Node n) {
    n.end = offset();
    if (n.type == Node::Type::Int || n.type == Node::Type::UInt || n.type == Node::Type::Float) {
      // The reader looks one character past a number to see where it ends.
      const auto numeral = [](char c) { return (c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-'; };
      while (n.end > 0 && !numeral(begin_[n.end - 1])) --n.end;
    }
    if (stack_.empty()) {
      root = std::move(n);
    } else {
      stack_.back().items.push_back(std::move(n));
    }
    return true;
  }
  bool open(Node::Type t) {
    if (stack_.size() >= kMaxDepth) {
      too_deep = true;
      return false;
    }
    Node n;
    n.type = t;
    stack_.push_back(std::move(n));
    return true;
  }
  bool close() {
    Node n = std::move(stack_.back());
    stack_.pop_back();
    return leaf(std::move(n));
  }

  const char* begin_;
  const char** furthest_;
  std::vector<Node> stack_;
};

std::string describe(const Node& n) {
  switch (n.type) {
    case Node::Type::Null: return "null";
    case Node::Type::Bool: return cat("boolean `", n.boolean ? "true" : "false", "`");
    case Node::Type::Int: return cat("integer `", n.i, "`");
    case Node::Type::UInt: return cat("integer `", n.u, "`");
    case Node::Type::Float: return cat("floating point `", f32_text(static_cast<float>(n.f)), "`");
    case Node::Type::String: {
      std::string s = "string ";
      append_escaped(s, n.s);
      return s;
    }
    case Node::Type::Array: return "sequence";
    case Node::Type::Object: return "map";
  }
  return "value";
}

}  // namespace

double Node::number() const {
  switch (type) {
    case Type::Int: return static_cast<double>(i);
    case Type::UInt: return static_cast<double>(u);
    case Type::Float: return f;
    default: return 0;
  }
}

std::string position(std::string_view text, std::size_t offset) {
  offset = std::min(offset, text.size());
  std::size_t line = 1;
  std::size_t line_start = 0;
  for (std::size_t k = 0; k < offset; ++k) {
    if (text[k] == '\n') {
      ++line;
      line_start = k + 1;
    }
  }
  return cat(" at line ", line, " column ", offset - line_start);
}

Result<Node> parse(std::string_view text) {
  const char* begin = text.data();
  const char* furthest = begin;
  Builder b(begin, &furthest);
  TrackingIterator first{begin, &furthest};
  TrackingIterator last{begin + text.size(), &furthest};
  const bool ok = nlohmann::json::sax_parse(first, last, &b);
  if (!ok) {
    const std::size_t at = static_cast<std::size_t>(furthest - begin);
    if (b.too_deep) return Error(ErrorKind::Parse, cat("recursion limit exceeded", position(text, at)));
    std::string message = b.message_.empty() ? std::string("invalid JSON") : b.message_;
    return Error(ErrorKind::Parse, cat(message, position(text, at)));
  }
  return std::move(b.root);
}

Error Input::error(std::string_view message) const {
  return Error(ErrorKind::Parse, cat(message, position(text, node.end)));
}

Error Input::invalid_type(std::string_view expected) const {
  return error(cat("invalid type: ", describe(node), ", expected ", expected));
}

Result<double> read_f64(const Input& in) {
  if (!in.node.is_number()) return in.invalid_type("f64");
  return in.node.number();
}

Result<float> read_f32(const Input& in) {
  if (!in.node.is_number()) return in.invalid_type("f32");
  return static_cast<float>(in.node.number());
}

Result<std::uint64_t> read_u64(const Input& in) {
  if (in.node.type != Node::Type::UInt) return in.invalid_type("u64");
  return in.node.u;
}

Result<std::string> read_string(const Input& in) {
  if (in.node.type != Node::Type::String) return in.invalid_type("a string");
  return in.node.s;
}

Result<bool> read_bool(const Input& in) {
  if (in.node.type != Node::Type::Bool) return in.invalid_type("a boolean");
  return in.node.boolean;
}

namespace detail {

Result<Plan> plan(const Input& in, const RecordShape& shape, const std::vector<std::string_view>& names,
                  const std::vector<bool>& required) {
  const std::string expected = cat("struct ", shape.name);
  Plan p;
  const Node& node = in.node;
  if (node.type == Node::Type::Array) {
    p.array = true;
    const std::size_t given = node.items.size();
    // Too many values name their count; too few name the position of the
    // first required field left out (defaulted ones before it are taken).
    const auto length_error = [&](std::size_t length) {
      return in.error(cat("invalid length ", length, ", expected ", expected, " with ", names.size(), " elements"));
    };
    if (given > names.size()) return length_error(given);
    for (std::size_t k = given; k < names.size(); ++k) {
      if (required[k]) return length_error(k);
    }
    for (std::size_t k = 0; k < given; ++k) p.member_field.push_back(static_cast<std::ptrdiff_t>(k));
    return p;
  }
  if (node.type != Node::Type::Object) return in.invalid_type(expected);
  std::vector<bool> seen(names.size(), false);
  for (const std::string& key : node.keys) {
    const auto it = std::find(names.begin(), names.end(), key);
    if (it == names.end()) {
      if (shape.refuse_unknown) {
        std::string list;
        for (std::size_t k = 0; k < names.size(); ++k) {
          if (k > 0) list += ", ";
          list += cat("`", names[k], "`");
        }
        return in.error(cat("unknown field `", key, "`, expected one of ", list));
      }
      p.member_field.push_back(-1);
      continue;
    }
    const auto f = static_cast<std::size_t>(it - names.begin());
    if (seen[f]) return in.error(cat("duplicate field `", key, "`"));
    seen[f] = true;
    p.member_field.push_back(static_cast<std::ptrdiff_t>(f));
  }
  for (std::size_t k = 0; k < names.size(); ++k) {
    if (required[k] && !seen[k]) return in.error(cat("missing field `", names[k], "`"));
  }
  return p;
}

}  // namespace detail
}  // namespace rw_core::json
