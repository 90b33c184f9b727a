// Runs the input as a map's definition script in a fully built game-script
// state: the class pre-declaration scan, the text or precompiled chunk, and
// every script object and binding it reaches. Statements and memory are
// bounded so that loops in the input end.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <memory>
#include <unistd.h>

#include "rw/lua/vm.hpp"
#include "rw/scriptapi/files.hpp"
#include "rw/scriptapi/runtime.hpp"
#include "rw/scriptapi/state.hpp"

namespace {

// A private install folder for this process, removed when it ends.
struct Install {
  std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("rw-fuzz-definition-" + std::to_string(::getpid()));
  Install() { std::filesystem::create_directories(root / "script"); }
  ~Install() {
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }
};

const std::filesystem::path& install_root() {
  static const Install install;
  return install.root;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > (1u << 20)) return 0;
  const auto& root = install_root();
  {
    std::ofstream out(root / "script" / "map.lua", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  auto shared = std::make_shared<rw_scriptapi::SharedCell>();
  auto files = std::make_shared<rw_scriptapi::ScriptFiles>();
  files->root = root;
  shared->borrow_mut()->files = files;
  auto built = rw_scriptapi::build_state(shared, {});
  if (!built.ok()) __builtin_trap();
  auto state = std::move(built).value();
  state->step_limit = 200000;
  state->memory_limit = 64u << 20;
  (void)rw_scriptapi::run_file(shared, *state, "script/map.lua");
  shared->borrow_mut()->flush_faults(true);
  return 0;
}
