#include "rw/install/updates.hpp"

#include <unistd.h>

#include <chrono>
#include <limits>
#include <nlohmann/json.hpp>
#include <set>
#include <system_error>

#include "rw/core/text.hpp"
#include "rw/install/env.hpp"
#include "rw/install/folders.hpp"
#include "rw/io/file.hpp"

namespace rw_install {

namespace fs = std::filesystem;
using nlohmann::json;
using rw_core::Error;
using rw_core::ErrorKind;

namespace {

struct DuplicateMember {};

// Parses one JSON value, refusing an object that names a member twice and
// anything but white space after the value.
std::optional<json> parse_strict(std::string_view text) {
  std::vector<std::set<std::string>> keys;
  auto callback = [&](int /*depth*/, json::parse_event_t event, json& parsed) {
    switch (event) {
      case json::parse_event_t::object_start: keys.emplace_back(); break;
      case json::parse_event_t::object_end: keys.pop_back(); break;
      case json::parse_event_t::key:
        if (!keys.back().insert(parsed.get<std::string>()).second) throw DuplicateMember{};
        break;
      default: break;
    }
    return true;
  };
  try {
    json value = json::parse(text.begin(), text.end(), callback, true, false);
    return value;
  } catch (const DuplicateMember&) {
    return std::nullopt;
  } catch (const json::exception&) {
    return std::nullopt;
  }
}

bool read_text(const json& obj, const char* key, std::string& out) {
  auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) return true;
  if (!it->is_string()) return false;
  out = it->get<std::string>();
  return true;
}

template <class T>
bool read_number(const json& obj, const char* key, T& out) {
  auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) return true;
  if (!it->is_number_unsigned() && !(it->is_number_integer() && it->get<std::int64_t>() >= 0)) return false;
  const auto v = it->get<std::uint64_t>();
  if (v > std::numeric_limits<T>::max()) return false;
  out = static_cast<T>(v);
  return true;
}

std::optional<PendingUpdate> from_json(const json& j) {
  if (!j.is_object()) return std::nullopt;
  PendingUpdate r;
  bool ok = read_number(j, "format", r.format) && read_text(j, "tag", r.tag) && read_text(j, "asset", r.asset) &&
            read_text(j, "url", r.url) && read_number(j, "size", r.size) && read_text(j, "sha256", r.sha256) &&
            read_text(j, "sums_url", r.sums_url) && read_text(j, "feed", r.feed) &&
            read_number(j, "checked_at", r.checked_at) && read_text(j, "error", r.error);
  if (!ok) return std::nullopt;
  auto st = j.find("stages");
  if (st != j.end() && !st->is_null()) {
    if (!st->is_array()) return std::nullopt;
    for (const auto& s : *st) {
      if (!s.is_object()) return std::nullopt;
      StageAsset a;
      if (!(read_text(s, "name", a.name) && read_number(s, "size", a.size) && read_text(s, "url", a.url)))
        return std::nullopt;
      r.stages.push_back(std::move(a));
    }
  }
  return r;
}

// Writes members one per line, two spaces per level, "key": value.
class Writer {
 public:
  explicit Writer(std::string& out) : out_(out) {}
  void open(char c) {
    out_ += c;
    ++depth_;
    first_ = true;
  }
  void close(char c, bool empty) {
    --depth_;
    if (!empty) {
      out_ += '\n';
      indent();
    }
    out_ += c;
    first_ = false;
  }
  void member(const char* key) {
    item();
    out_ += json(key).dump();
    out_ += ": ";
  }
  void item() {
    if (!first_) out_ += ',';
    out_ += '\n';
    indent();
    first_ = false;
  }
  void text(const std::string& v) { out_ += json(v).dump(); }
  void number(std::uint64_t v) { out_ += std::to_string(v); }

 private:
  void indent() { out_.append(static_cast<std::size_t>(depth_) * 2, ' '); }
  std::string& out_;
  int depth_ = 0;
  bool first_ = true;
};

Error io(std::string line, const std::error_code& ec) {
  return Error(ErrorKind::Io, std::vector<std::string>{std::move(line), ec.message()});
}

fs::path updates_file(const fs::path& base, const char* name) { return base / "updates" / name; }

}  // namespace

rw_core::Result<std::string> pending_json(const PendingUpdate& r) {
  std::string out;
  try {
    Writer w(out);
    w.open('{');
    w.member("format"), w.number(r.format);
    w.member("tag"), w.text(r.tag);
    w.member("asset"), w.text(r.asset);
    w.member("url"), w.text(r.url);
    w.member("size"), w.number(r.size);
    w.member("sha256"), w.text(r.sha256);
    w.member("sums_url"), w.text(r.sums_url);
    w.member("feed"), w.text(r.feed);
    w.member("checked_at"), w.number(r.checked_at);
    w.member("stages");
    w.open('[');
    for (const auto& s : r.stages) {
      w.item();
      w.open('{');
      w.member("name"), w.text(s.name);
      w.member("size"), w.number(s.size);
      w.member("url"), w.text(s.url);
      w.close('}', false);
    }
    w.close(']', r.stages.empty());
    w.member("error"), w.text(r.error);
    w.close('}', false);
  } catch (const json::exception& e) {
    return Error(ErrorKind::Io, std::vector<std::string>{"could not write the pending update as JSON", e.what()});
  }
  return out;
}

rw_core::Result<std::string> last_check_json(const LastCheck& r) {
  std::string out;
  try {
    Writer w(out);
    w.open('{');
    w.member("at"), w.number(r.at);
    w.member("tag"), w.text(r.tag);
    w.close('}', false);
  } catch (const json::exception& e) {
    return Error(ErrorKind::Io, std::vector<std::string>{"could not write the update check as JSON", e.what()});
  }
  return out;
}

std::optional<PendingUpdate> parse_pending(std::string_view text) {
  auto j = parse_strict(text);
  if (!j) return std::nullopt;
  return from_json(*j);
}

std::optional<LastCheck> parse_last_check(std::string_view text) {
  auto j = parse_strict(text);
  if (!j || !j->is_object()) return std::nullopt;
  LastCheck r;
  if (!read_number(*j, "at", r.at) || !read_text(*j, "tag", r.tag)) return std::nullopt;
  return r;
}

std::optional<PendingUpdate> read_pending(const fs::path& base) {
  auto text = read_utf8(updates_file(base, "pending.json"));
  if (!text) return std::nullopt;
  auto r = parse_pending(*text);
  if (!r || trim(r->tag).empty()) return std::nullopt;
  return r;
}

rw_core::Status write_pending(const fs::path& base, const PendingUpdate& record) {
  PendingUpdate copy = record;
  copy.format = 1;
  const fs::path target = updates_file(base, "pending.json");
  if (!target.has_parent_path()) return Error(ErrorKind::Io, "no parent folder");
  std::error_code ec;
  fs::create_directories(target.parent_path(), ec);
  if (ec) return io(rw_core::cat("could not create ", target.parent_path().string()), ec);
  RW_TRY_ASSIGN(std::string text, pending_json(copy));
  fs::path tmp = target;
  tmp.replace_extension(rw_core::cat("json.", static_cast<long>(::getpid()), ".tmp"));
  return rw_io::write_file_atomic(
      target, rw_io::ByteView(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), tmp);
}

std::optional<LastCheck> read_last_check(const fs::path& base) {
  auto text = read_utf8(updates_file(base, "checked.json"));
  if (!text) return std::nullopt;
  return parse_last_check(*text);
}

bool check_due(const fs::path& base, std::uint64_t now) {
  auto last = read_last_check(base);
  if (!last || last->at == 0) return true;
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  const std::uint64_t now_plus = now > kMax - 300 ? kMax : now + 300;
  if (last->at > now_plus) return true;
  const std::uint64_t next = last->at > kMax - 43'200 ? kMax : last->at + 43'200;
  return now >= next;
}

std::uint64_t unix_now() {
  const auto d = std::chrono::system_clock::now().time_since_epoch();
  const auto s = std::chrono::duration_cast<std::chrono::seconds>(d).count();
  return s > 0 ? static_cast<std::uint64_t>(s) : 0;
}

bool automatic_updates(const fs::path& folder) {
  auto v = config_value(config_file_beside(folder), "Update.InstallAutomatically");
  if (!v) return true;
  const std::string w = ascii_lower(trim(*v));
  return !(w == "0" || w == "no" || w == "off" || w == "false");
}

}  // namespace rw_install
