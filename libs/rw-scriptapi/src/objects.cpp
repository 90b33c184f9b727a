#include "rw/scriptapi/objects.hpp"

namespace rw_scriptapi::objects {

rw_lua::Value make(Obj obj) { return rw_lua::Value(rw_lua::UserData::make(kTag, obj)); }

std::optional<Obj> obj_of(const rw_lua::Value& value) {
  if (!value.is_userdata()) return std::nullopt;
  if (const Obj* obj = value.userdata_ptr()->get<Obj>()) return *obj;
  return std::nullopt;
}

}  // namespace rw_scriptapi::objects
