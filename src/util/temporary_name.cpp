/*
 * Makes and recognises names of the form prefix, record id, suffix; matching demands the exact
 * total length first, so the middle slice is exactly kRecordIdLength characters.
 */
#include "util/temporary_name.h"

#include "util/ids.h"

namespace qinghe {

std::string TemporaryName::with_id(std::string_view id) const {
  std::string name;
  name.reserve(prefix.size() + id.size() + suffix.size());
  name.append(prefix).append(id).append(suffix);
  return name;
}

bool TemporaryName::matches(std::string_view name) const {
  return name.size() == prefix.size() + kRecordIdLength + suffix.size() && name.starts_with(prefix) &&
         name.ends_with(suffix) && is_record_id(name.substr(prefix.size(), kRecordIdLength));
}

}  // namespace qinghe
