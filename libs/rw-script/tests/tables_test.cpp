#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "rw/script/host_surface_table.hpp"
#include "rw/script/member_surface_table.hpp"
#include "rw/script/surface.hpp"

namespace rw_script {
namespace {

using member_surface_table::MEMBER_SURFACE;
using member_surface_table::MemberRow;
using member_surface_table::members_of;

TEST(SurfaceTables, AreSortedAndWithoutDuplicates) {
  EXPECT_EQ(MEMBER_SURFACE.size(), 186u);
  EXPECT_TRUE(std::is_sorted(MEMBER_SURFACE.begin(), MEMBER_SURFACE.end(), [](const MemberRow& a, const MemberRow& b) {
    return a.table != b.table ? a.table < b.table : a.member < b.member;
  }));
  EXPECT_EQ(std::adjacent_find(MEMBER_SURFACE.begin(), MEMBER_SURFACE.end(),
                               [](const MemberRow& a, const MemberRow& b) {
                                 return a.table == b.table && a.member == b.member;
                               }),
            MEMBER_SURFACE.end());
  const auto& host = host_surface_table::HOST_SURFACE;
  EXPECT_TRUE(std::adjacent_find(host.begin(), host.end(), [](const auto& a, const auto& b) {
                return !(a.name < b.name);
              }) == host.end());
  // Every table of the member surface is a host table.
  for (const MemberRow& r : MEMBER_SURFACE) {
    auto it = std::find_if(host.begin(), host.end(), [&](const auto& h) { return h.name == r.table; });
    ASSERT_NE(it, host.end()) << r.table;
    EXPECT_EQ(it->kind, host_surface_table::kTable);
  }
  std::set<std::string_view> classes(surface::CLASS_NAMES.begin(), surface::CLASS_NAMES.end());
  EXPECT_EQ(classes.size(), 49u);
  EXPECT_EQ(surface::CLASS_NAMES.front(), "CGdFigure");
  EXPECT_EQ(surface::CLASS_NAMES.back(), "CSndSample3D");
}

TEST(SurfaceTables, MembersOfFindsTheRunOfOneTable) {
  auto names = [](std::span<const MemberRow> rows) {
    std::string out;
    for (const auto& r : rows) out += std::string(r.member) + "/" + std::to_string(r.kind) + " ";
    return out;
  };
  EXPECT_EQ(names(members_of("CGdsFigureJob")), "kJobIdle/3 new/0 ");
  EXPECT_EQ(names(members_of("tolua")), "type/1 ");
  EXPECT_EQ(members_of("Snd").size(), 3u);
  EXPECT_TRUE(members_of("Nope").empty());
  EXPECT_TRUE(members_of("").empty());

  // A prefix sorts first and is not mixed with the longer name.
  const MemberRow rows[] = {{"Ab", "x", 0}, {"Abc", "y", 0}, {"Abc", "z", 3}, {"B", "w", 0}};
  EXPECT_EQ(names(members_of("Ab", rows)), "x/0 ");
  EXPECT_EQ(names(members_of("Abc", rows)), "y/0 z/3 ");
  EXPECT_EQ(names(members_of("A", rows)), "");
  EXPECT_EQ(names(members_of("C", rows)), "");
}

}  // namespace
}  // namespace rw_script
