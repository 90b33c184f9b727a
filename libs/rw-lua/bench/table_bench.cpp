// Table stores and lookups with 1,000,000 integer and string keys, and the
// cost of copying values, beside the same work on standard hash maps in the
// same run. When a `lua5.4` program is on the PATH, the same work is also
// timed in it as a further reference.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "rw/lua/value.hpp"

using namespace rw_lua;

namespace {

constexpr int kEntries = 1'000'000;

// Large vectors would otherwise be mapped afresh on every iteration, and the
// page faults of the new mapping (expensive in virtual machines) would be
// measured instead of the table. Keep freed memory in the heap for reuse, as
// node-based containers already get it.
const bool kKeepHeap = [] {
  mallopt(M_MMAP_THRESHOLD, 1 << 30);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  return true;
}();

const std::vector<Value>& string_keys() {
  static const std::vector<Value> keys = [] {
    std::vector<Value> k;
    k.reserve(kEntries);
    std::string text;
    for (int i = 0; i < kEntries; ++i) {
      text = "key";
      text += std::to_string(i);
      k.push_back(Value::str(text));
    }
    return k;
  }();
  return keys;
}

const std::vector<std::string>& plain_string_keys() {
  static const std::vector<std::string> keys = [] {
    std::vector<std::string> k;
    for (const Value& v : string_keys()) k.emplace_back(v.str_ptr()->view());
    return k;
  }();
  return keys;
}

void BM_TableIntInsert(benchmark::State& st) {
  for (auto _ : st) {
    auto t = Table::shared();
    for (int i = 1; i <= kEntries; ++i) (void)t->raw_set(Value::integer(i), Value::number(i));
    benchmark::DoNotOptimize(t.get());
  }
  st.SetItemsProcessed(st.iterations() * kEntries);
}

void BM_TableIntLookup(benchmark::State& st) {
  auto t = Table::shared();
  for (int i = 1; i <= kEntries; ++i) (void)t->raw_set(Value::integer(i), Value::number(i));
  for (auto _ : st) {
    double sum = 0;
    for (int i = 1; i <= kEntries; ++i) sum += t->raw_get(Value::number(i)).number_value();
    benchmark::DoNotOptimize(sum);
  }
  st.SetItemsProcessed(st.iterations() * kEntries);
}

void BM_TableStrInsert(benchmark::State& st) {
  const auto& keys = string_keys();
  for (auto _ : st) {
    auto t = Table::shared();
    for (int i = 0; i < kEntries; ++i) (void)t->raw_set(keys[i], Value::number(i));
    benchmark::DoNotOptimize(t.get());
  }
  st.SetItemsProcessed(st.iterations() * kEntries);
}

void BM_TableStrLookup(benchmark::State& st) {
  const auto& keys = string_keys();
  auto t = Table::shared();
  for (int i = 0; i < kEntries; ++i) (void)t->raw_set(keys[i], Value::number(i));
  for (auto _ : st) {
    double sum = 0;
    for (int i = 0; i < kEntries; ++i) sum += t->raw_get(keys[i]).number_value();
    benchmark::DoNotOptimize(sum);
  }
  st.SetItemsProcessed(st.iterations() * kEntries);
}

void BM_ValueCopy(benchmark::State& st) {
  std::vector<Value> src;
  src.reserve(kEntries);
  auto shared = Table::shared();
  for (int i = 0; i < kEntries; ++i) {
    switch (i % 3) {
      case 0: src.push_back(Value::number(i)); break;
      case 1: src.push_back(string_keys()[i]); break;
      default: src.push_back(Value(shared)); break;
    }
  }
  for (auto _ : st) {
    std::vector<Value> copy(src);
    benchmark::DoNotOptimize(copy.data());
  }
  st.SetItemsProcessed(st.iterations() * kEntries);
}

// ---- the same work on standard containers ----

void BM_RefIntInsert(benchmark::State& st) {
  for (auto _ : st) {
    std::unordered_map<std::int64_t, double> m;
    for (int i = 1; i <= kEntries; ++i) m[i] = i;
    benchmark::DoNotOptimize(m.size());
  }
  st.SetItemsProcessed(st.iterations() * kEntries);
}

void BM_RefIntLookup(benchmark::State& st) {
  std::unordered_map<std::int64_t, double> m;
  for (int i = 1; i <= kEntries; ++i) m[i] = i;
  for (auto _ : st) {
    double sum = 0;
    for (int i = 1; i <= kEntries; ++i) sum += m.find(i)->second;
    benchmark::DoNotOptimize(sum);
  }
  st.SetItemsProcessed(st.iterations() * kEntries);
}

void BM_RefStrInsert(benchmark::State& st) {
  const auto& keys = plain_string_keys();
  for (auto _ : st) {
    std::unordered_map<std::string, double> m;
    for (int i = 0; i < kEntries; ++i) m[keys[i]] = i;
    benchmark::DoNotOptimize(m.size());
  }
  st.SetItemsProcessed(st.iterations() * kEntries);
}

void BM_RefStrLookup(benchmark::State& st) {
  const auto& keys = plain_string_keys();
  std::unordered_map<std::string, double> m;
  for (int i = 0; i < kEntries; ++i) m[keys[i]] = i;
  for (auto _ : st) {
    double sum = 0;
    for (int i = 0; i < kEntries; ++i) sum += m.find(keys[i])->second;
    benchmark::DoNotOptimize(sum);
  }
  st.SetItemsProcessed(st.iterations() * kEntries);
}

// The same mix as BM_ValueCopy: empty, distinct strings, one shared object.
void BM_RefSharedPtrCopy(benchmark::State& st) {
  std::vector<std::shared_ptr<std::string>> src;
  src.reserve(kEntries);
  auto shared = std::make_shared<std::string>("t");
  for (int i = 0; i < kEntries; ++i) {
    switch (i % 3) {
      case 0: src.emplace_back(); break;
      case 1: src.push_back(std::make_shared<std::string>(plain_string_keys()[i])); break;
      default: src.push_back(shared); break;
    }
  }
  for (auto _ : st) {
    std::vector<std::shared_ptr<std::string>> copy(src);
    benchmark::DoNotOptimize(copy.data());
  }
  st.SetItemsProcessed(st.iterations() * kEntries);
}

// ---- an external interpreter, when one is installed ----

// Runs one Lua snippet that prints the seconds its timed part took.
double external_seconds(const std::string& body) {
  const std::string script =
      "local N=" + std::to_string(kEntries) + " local keys={} for i=1,N do keys[i]='key'..i end " +
      "local t={} for i=1,N do t[i]=i end local s={} for i=1,N do s[keys[i]]=i end " +
      "local c=os.clock() " + body + " print(os.clock()-c)";
  const std::string cmd = "lua5.4 -e \"" + script + "\" 2>/dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return -1;
  char buf[64] = {};
  const bool got = std::fgets(buf, sizeof buf, p) != nullptr;
  const int rc = pclose(p);
  return got && rc == 0 ? std::atof(buf) : -1;
}

void external(benchmark::State& st, const char* body) {
  for (auto _ : st) {
    const double s = external_seconds(body);
    if (s < 0) {
      st.SkipWithError("lua5.4 is not installed");
      return;
    }
    st.SetIterationTime(s);
  }
  st.SetItemsProcessed(st.iterations() * kEntries);
}

void BM_ExtIntInsert(benchmark::State& st) { external(st, "local u={} for i=1,N do u[i]=i end"); }
void BM_ExtIntLookup(benchmark::State& st) { external(st, "local x=0 for i=1,N do x=x+t[i+0.0] end"); }
void BM_ExtStrInsert(benchmark::State& st) { external(st, "local u={} for i=1,N do u[keys[i]]=i end"); }
void BM_ExtStrLookup(benchmark::State& st) { external(st, "local x=0 for i=1,N do x=x+s[keys[i]] end"); }
void BM_ExtValueCopy(benchmark::State& st) { external(st, "local u=table.move(keys,1,N,1,{})"); }

}  // namespace

BENCHMARK(BM_TableIntInsert)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefIntInsert)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TableIntLookup)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefIntLookup)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TableStrInsert)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefStrInsert)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TableStrLookup)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefStrLookup)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ValueCopy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefSharedPtrCopy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExtIntInsert)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExtIntLookup)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExtStrInsert)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExtStrLookup)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExtValueCopy)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
