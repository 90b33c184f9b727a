// Opens a ZIP archive (written to a temporary file) and reads every member.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "rw/pack/zip.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path = [] {
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir ? dir : "/tmp") + "/rw-pack-fuzz-zip-" + std::to_string(::getpid());
  }();
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  auto zip = rw_pack::Zip::open(path);
  if (zip.ok()) {
    for (const auto& m : zip->members()) {
      auto r = zip->read(m);
      if (r.ok() && r->size() != m.size) __builtin_trap();
    }
  }
  std::remove(path.c_str());
  return 0;
}
