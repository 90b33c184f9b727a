#include "rw/scriptapi/objects.hpp"

#include <string>
#include <utility>
#include <vector>

namespace rw_scriptapi::objects {

rw_lua::Value make(Obj obj) { return rw_lua::Value(rw_lua::UserData::make(kTag, obj)); }

std::optional<Obj> obj_of(const rw_lua::Value& value) {
  if (!value.is_userdata()) return std::nullopt;
  if (const Obj* obj = value.userdata_ptr()->get<Obj>()) return *obj;
  return std::nullopt;
}

rw_lua::Value constructor(const SharedRef& shared, std::string class_name) {
  std::string name = class_name + ":new";
  return native(name, [shared, class_name = std::move(class_name), name](rw_lua::vm::State&,
                                                                          HostArgs args) -> HostResults {
    std::vector<Val> values;
    const std::size_t first = !args.empty() && args[0].is_table() ? 1 : 0;
    for (std::size_t i = first; i < args.size(); ++i) values.push_back(to_val(args[i]));
    std::uint64_t node = 0;
    {
      auto s = shared->borrow_mut();
      s->coverage.hit_bound(name);
      node = s->new_node(class_name, std::move(values));
    }
    return std::vector<rw_lua::Value>{make(Obj{Obj::kNode, node})};
  });
}

}  // namespace rw_scriptapi::objects
