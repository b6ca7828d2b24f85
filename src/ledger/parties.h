#pragma once
// The parties of a case: create or change one, delete one, load one.

#include <string_view>

#include "db/connection.h"
#include "ledger/case_detail.h"
#include "ledger/ledger_arguments.h"

namespace qinghe {

inline constexpr std::string_view kPartyRoles[] = {"client", "opponent", "contact", "court", "other"};
inline constexpr std::string_view kPartyNotFoundEntity = "当事人";

// The party with `party_id`, or NotFound 当事人.
Result<Party> load_party(Connection& db, std::string_view party_id);
// Creates a party (no id or an empty one) or changes the party with that id
// of that case; a party never moves to another case, so an id of another
// case's party is NotFound 当事人. Archived cases are not guarded.
Result<Party> save_party(Connection& db, const PartyInput& input);
// NotFound 当事人 when no row was deleted.
Status delete_party(Connection& db, std::string_view party_id);

}  // namespace qinghe
