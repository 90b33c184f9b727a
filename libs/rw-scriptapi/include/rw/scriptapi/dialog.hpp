// Dialog content of a talk node: the message line and its answers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace rw_scriptapi::dialog {

struct TalkLine {
  std::string tag;
  std::string text;
  std::uint32_t number = 0;  // the saved form stores number + 1, capped at 255
  bool operator==(const TalkLine&) const = default;
};

struct TalkAnswer {
  TalkLine line;
  std::uint32_t id = 0;
  bool flag = false;
  bool operator==(const TalkAnswer&) const = default;
};

struct Talk {
  TalkLine line;
  std::vector<TalkAnswer> answers;  // in the order added
  bool operator==(const Talk&) const = default;
};

}  // namespace rw_scriptapi::dialog

namespace rw_scriptapi {
using dialog::Talk;
using dialog::TalkAnswer;
using dialog::TalkLine;
}  // namespace rw_scriptapi
