#pragma once
// The row changes of one table inside a change record (serialization.h: RowChange): the table's
// identity counter and modify date, then each INSERT / UPDATE / DELETE with its rows or positions.

#include "engine/storage/serialization.h"

namespace sandbox::storage {

void writeRowChanges(ByteWriter& w, const Table& t, const std::vector<RowChange>& changes);
// Applies them to `t`; throws FormatError when a position does not fit.
void applyRowChanges(ByteReader& r, Table& t, size_t totalBytes);

} // namespace sandbox::storage
