// The clipboard tools: their order, what each failure looks like, and a real
// round trip through xclip on the X display.
#include "rw/platform/clipboard.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "display.hpp"
#include "util/child_process.hpp"

namespace {

namespace fs = std::filesystem;
using rw_platform::ClipboardCopy;
using rw_platform::ClipboardPaste;
using rw_platform::copy_with_tools;
using rw_platform::paste_with_tools;
using rw_platform::ToolFailure;
using Kind = ToolFailure::Kind;

// A folder of stand-in tools that is the whole PATH while the test runs.
class ClipboardTools : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "rw-clipboard-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    const char* path = std::getenv("PATH");
    saved_path_ = path != nullptr ? path : "";
    ::setenv("PATH", dir_.c_str(), 1);
  }
  void TearDown() override {
    ::setenv("PATH", saved_path_.c_str(), 1);
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // A tool that runs `body` as a shell script; $DIR is the tool folder.
  void tool(const std::string& name, const std::string& body) {
    const fs::path p = dir_ / name;
    std::ofstream(p) << "#!/bin/sh\nPATH=/usr/bin:/bin\nDIR='" << dir_.string() << "'\n" << body << "\n";
    fs::permissions(p, fs::perms::owner_all);
  }
  std::string read(const std::string& name) const {
    std::ifstream in(dir_ / name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  bool exists(const std::string& name) const { return fs::exists(dir_ / name); }

  fs::path dir_;
  std::string saved_path_;
};

ToolFailure not_started(std::string tool, std::string why = "No such file or directory") {
  return {std::move(tool), Kind::NotStarted, std::move(why), 0, 0};
}
ToolFailure exited(std::string tool, int code, int signal = 0) { return {std::move(tool), Kind::ExitStatus, "", code, signal}; }

const std::string kText = "Grüße, 2 × 3\nsecond line";

TEST_F(ClipboardTools, CopyStopsAtTheFirstToolThatTakesTheText) {
  tool("wl-copy", "cat > \"$DIR/wl-copy.got\"");
  tool("xclip", "touch \"$DIR/xclip.ran\"");
  const ClipboardCopy copy = copy_with_tools(kText);
  EXPECT_EQ(copy.tool, "wl-copy");
  EXPECT_TRUE(copy.failures.empty());
  EXPECT_EQ(read("wl-copy.got"), kText);
  EXPECT_FALSE(exists("xclip.ran"));
}

TEST_F(ClipboardTools, CopyFallsThroughFailingToolsInOrder) {
  tool("wl-copy", "exit 3");
  // no xclip at all
  tool("xsel", "printf '%s|' \"$@\" > \"$DIR/xsel.args\"; cat > \"$DIR/xsel.got\"");
  const ClipboardCopy copy = copy_with_tools(kText);
  EXPECT_EQ(copy.tool, "xsel");
  EXPECT_THAT(copy.failures, testing::ElementsAre(exited("wl-copy", 3), not_started("xclip")));
  EXPECT_EQ(read("xsel.args"), "--clipboard|--input|");
  EXPECT_EQ(read("xsel.got"), kText);
}

TEST_F(ClipboardTools, ALargeTextGoesThroughWhole) {
  std::string big(3 << 20, 'x');
  for (std::size_t i = 0; i < big.size(); i += 4099) big[i] = static_cast<char>('a' + i % 26);
  tool("wl-copy", "cat > \"$DIR/got\"");
  EXPECT_EQ(copy_with_tools(big).tool, "wl-copy");
  EXPECT_EQ(read("got"), big);
}

TEST_F(ClipboardTools, ToolsThatStopReadingFailWithoutHurtingTheCaller) {
  const std::string big(3 << 20, 'x');
  // Exits with an error before reading: its status is the reason, not the
  // broken pipe it leaves behind. Exits "successfully" without reading: the
  // text did not arrive, so the write failure is the reason.
  tool("wl-copy", "exit 4");
  tool("xclip", "exit 0");
  tool("xsel", "cat > /dev/null");
  const ClipboardCopy copy = copy_with_tools(big);
  EXPECT_EQ(copy.tool, "xsel");
  ASSERT_EQ(copy.failures.size(), 2u);
  EXPECT_EQ(copy.failures[0], exited("wl-copy", 4));
  EXPECT_EQ(copy.failures[1].kind, Kind::WriteFailed);
  EXPECT_EQ(copy.failures[1].detail, "Broken pipe");
}

TEST_F(ClipboardTools, PasteTakesTheFirstGoodOutputAsLossyUntrimmedText) {
  tool("wl-paste", "kill -9 $$");
  tool("xclip", "printf '%s|' \"$@\" > \"$DIR/xclip.args\"; printf 'line one\\n\\377 tail\\n\\n'");
  tool("xsel", "touch \"$DIR/xsel.ran\"");
  const ClipboardPaste paste = paste_with_tools();
  EXPECT_EQ(paste.tool, "xclip");
  EXPECT_EQ(paste.text, "line one\n\xEF\xBF\xBD tail\n\n");
  EXPECT_THAT(paste.failures, testing::ElementsAre(exited("wl-paste", 0, 9)));
  EXPECT_EQ(read("xclip.args"), "-selection|clipboard|-o|");
  EXPECT_FALSE(exists("xsel.ran"));
}

TEST_F(ClipboardTools, PasteRefusesAnOversizedClipboard) {
  // A small limit keeps the test quick under the sanitizers; the limit is the same code path.
  constexpr std::size_t kLimit = 1 << 20;
  tool("wl-paste", "head -c " + std::to_string(kLimit + 1) + " /dev/zero");
  tool("xclip", "printf small");
  const ClipboardPaste paste = paste_with_tools(kLimit);
  EXPECT_EQ(paste.tool, "xclip");
  EXPECT_EQ(paste.text, "small");
  ASSERT_EQ(paste.failures.size(), 1u);
  EXPECT_EQ(paste.failures[0].kind, Kind::OutputTooLarge);
}

TEST_F(ClipboardTools, WithNoToolEveryToolReportsThatItDidNotStart) {
  tool("xclip.txt", "");  // something else in the folder
  fs::path not_executable = dir_ / "xsel";
  std::ofstream(not_executable) << "#!/bin/sh\n";
  fs::permissions(not_executable, fs::perms::owner_read | fs::perms::owner_write);

  const ClipboardCopy copy = copy_with_tools("text");
  EXPECT_FALSE(copy.ok());
  EXPECT_THAT(copy.failures, testing::ElementsAre(not_started("wl-copy"), not_started("xclip"),
                                                  not_started("xsel", "Permission denied")));
  const ClipboardPaste paste = paste_with_tools();
  EXPECT_FALSE(paste.ok());
  EXPECT_EQ(paste.text, "");
  EXPECT_THAT(paste.failures, testing::ElementsAre(not_started("wl-paste"), not_started("xclip"),
                                                   not_started("xsel", "Permission denied")));
}

TEST(ChildProcess, AChildPastItsTimeIsKilledAndReaped) {
  rw_platform::detail::ChildSpec spec;
  spec.argv = {"/bin/sh", "-c", "sleep 30"};
  spec.timeout = std::chrono::milliseconds(200);
  const auto start = std::chrono::steady_clock::now();
  const auto run = rw_platform::detail::run_child(spec);
  EXPECT_EQ(run.outcome, rw_platform::detail::ChildRun::Outcome::TimedOut);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

// The real tool on the X display: wl-copy is not installed, so xclip serves.
TEST_F(ClipboardTools, RealXclipRoundTripsUnicodeText) {
  if (std::getenv("DISPLAY") == nullptr || *std::getenv("DISPLAY") == '\0') {
    if (rw_platform_test::display_required()) FAIL() << "no display";
    GTEST_SKIP() << "no display";
  }
  std::string xclip;
  for (const char* d : {"/usr/bin/xclip", "/bin/xclip"}) {
    if (fs::exists(d)) xclip = d;
  }
  ASSERT_FALSE(xclip.empty()) << "xclip is not installed";
  fs::create_symlink(xclip, dir_ / "xclip");

  const std::string text = "Grüße, 2 × 3";
  const ClipboardCopy copy = copy_with_tools(text);
  EXPECT_EQ(copy.tool, "xclip");
  EXPECT_THAT(copy.failures, testing::ElementsAre(not_started("wl-copy")));
  const ClipboardPaste paste = paste_with_tools();
  EXPECT_EQ(paste.tool, "xclip");
  EXPECT_EQ(paste.text, text);
}

}  // namespace
