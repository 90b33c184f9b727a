// Every text script of the retail install must parse with the classic
// parser (the arbiter for the classic lexing of long comments and long
// strings). Precompiled chunks are skipped. Needs RUNEWARDEN_CORPUS.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "rw/lua/classic/parse.hpp"
#include "rw/lua/run.hpp"

namespace fs = std::filesystem;

namespace {

TEST(ClassicCorpus, EveryTextScriptParses) {
  const char* root = std::getenv("RUNEWARDEN_CORPUS");
  if (!root || !*root) GTEST_SKIP() << "RUNEWARDEN_CORPUS is not set";
  std::vector<std::string> failures;
  std::size_t parsed = 0;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec), end;
       !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file()) continue;
    std::string ext = it->path().extension().string();
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext != ".lua") continue;
    std::ifstream in(it->path(), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string text = ss.str();
    if (text.starts_with("\x1bLua")) continue;
    if (rw_lua::dialect_of(text) != rw_lua::TextDialect::Classic) continue;
    auto r = rw_lua::parse::parse(it->path().filename().string(), text);
    ++parsed;
    if (!r.ok()) failures.push_back(it->path().string() + ": " + r.error().message());
  }
  for (const auto& f : failures) ADD_FAILURE() << f;
  RecordProperty("parsed", static_cast<int>(parsed));
}

}  // namespace
