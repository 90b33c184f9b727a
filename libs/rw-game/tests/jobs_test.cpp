#include "rw/game/jobs.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rw/assets/des.hpp"

namespace {

using rw_assets::DesBlock;
using rw_assets::DesRecord;
using rw_game::job::JobTable;
using rw_game::job::JobTableError;

DesRecord row(std::string key, std::string value) { return DesRecord{key + " = " + value, key, value}; }

DesBlock block(std::string name, std::vector<rw_assets::DesItem> items) {
  DesBlock b;
  b.name = std::move(name);
  b.items = std::move(items);
  return b;
}

DesBlock root_with(std::vector<rw_assets::DesItem> rows) { return block("", {block("JobData", std::move(rows))}); }

TEST(JobTable, RowsBecomeWholeTicksInTheUpperHalf) {
  const auto table = JobTable::from_des(root_with({
      row("J42", "1250"),     // 12 ticks, the 50 ms dropped
      row("J0", "99"),        // under one tick
      row("J142", "100"),     // the last code is read
      row("J143", "500"),     // past the table
      row("J999999999999999999999", "500"),  // too large for 64 bits
      row("J+7", "+300"),
      row("J008", "400"),     // leading zeros
      row("j5", "500"),       // keys are case-sensitive
      row("J", "500"), row("J+", "500"), row("J-", "500"), row("J-5", "500"), row("J5x", "500"),
      row("Job5", "500"), row("J 5", "500"),
      row("J9", "700"), row("J9", "  900\t"),  // a later row replaces, white space around the value
      row("J10", "4294967295"),               // the largest value; its ticks are held at 65,535
      rw_assets::DesLine{"// note"},
  }));
  ASSERT_TRUE(table.ok()) << table.error().display();
  std::array<std::uint32_t, 143> want{};
  want[42] = 12u << 16;
  want[142] = 1u << 16;
  want[7] = 3u << 16;
  want[8] = 4u << 16;
  want[9] = 9u << 16;
  want[10] = 0xFFFF0000u;
  EXPECT_EQ(table->rows, want);
  EXPECT_EQ(table->ticks(42), 12);
  EXPECT_EQ(table->ticks(143), 0);
}

TEST(JobTable, BadValuesFailTheWholeTable) {
  const std::pair<std::string, std::string> cases[] = {
      {"", "JobData row J5 has a non-numeric value ''"},
      {" 12ms ", "JobData row J5 has a non-numeric value ' 12ms '"},  // as written, spaces included
      {"+", "JobData row J5 has a non-numeric value '+'"},
      {"-", "JobData row J5 has a non-numeric value '-'"},
      {"-100", "JobData row J5 has a non-numeric value '-100'"},
      {"4294967296", "JobData row J5 has a non-numeric value '4294967296'"},
      {"1 000", "JobData row J5 has a non-numeric value '1 000'"},
      {"++1", "JobData row J5 has a non-numeric value '++1'"},
  };
  for (const auto& [value, message] : cases) {
    const auto table = JobTable::from_des(root_with({row("J4", "100"), row("J5", value), row("J6", "bad")}));
    ASSERT_FALSE(table.ok()) << value;
    EXPECT_EQ(table.error(), (JobTableError{JobTableError::Kind::NonNumeric, "J5", value}));
    EXPECT_EQ(table.error().display(), message);
    EXPECT_EQ(table.error().to_error().display(), "rw error [parse]: " + message);
  }
  // A bad value in a row that is not a job row is never read.
  EXPECT_TRUE(JobTable::from_des(root_with({row("J143", "x"), row("Name", "y")})).ok());
}

TEST(JobTable, FindsTheFirstJobDataBlockDepthFirst) {
  const auto no_section = JobTable::from_des(block("", {block("Other", {row("J1", "100")}), block("jobdata", {})}));
  ASSERT_FALSE(no_section.ok());
  EXPECT_EQ(no_section.error().display(), "no [JobData] section");

  // The nested block inside the first top-level block comes before a later
  // top-level one.
  const DesBlock root = block("", {
                                      block("Outer", {row("x", "1"), block("JobData", {row("J1", "100")})}),
                                      block("JobData", {row("J1", "200")}),
                                  });
  EXPECT_EQ(rw_game::job::find_block(root), &std::get<DesBlock>(std::get<DesBlock>(root.items[0]).items[1]));
  const auto table = JobTable::from_des(root);
  ASSERT_TRUE(table.ok());
  EXPECT_EQ(table->ticks(1), 1);

  // The block itself is the answer when it is named JobData; rows of its
  // child blocks are passed over.
  const DesBlock jobs = block("JobData", {block("Inner", {row("J2", "900")}), row("J3", "300")});
  EXPECT_EQ(rw_game::job::find_block(jobs), &jobs);
  const auto own = JobTable::from_des(jobs);
  ASSERT_TRUE(own.ok());
  EXPECT_EQ(own->ticks(2), 0);
  EXPECT_EQ(own->ticks(3), 3);
}

TEST(JobTable, ReadsAParsedJobDataFile) {
  const std::string_view text =
      "// job step lengths\r\n"
      "[Game]\r\n{\r\n"
      "  [JobData]\r\n  {\r\n"
      "    J1 = 100\r\n"
      "    J42 = 1250 // idle\r\n"
      "    J105 = 6000\r\n"
      "  }\r\n}\r\n";
  const auto doc = rw_assets::DesDocument::parse(
      {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
  ASSERT_TRUE(doc.ok()) << doc.error().display();
  const auto table = JobTable::from_des(doc->root);
  ASSERT_TRUE(table.ok()) << table.error().display();
  EXPECT_EQ(table->ticks(1), 1);
  EXPECT_EQ(table->ticks(42), 12);
  EXPECT_EQ(table->ticks(105), 60);
}

}  // namespace
