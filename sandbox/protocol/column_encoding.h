#pragma once
// A column's TYPE_INFO and its values in ROW and RETURNVALUE tokens (MS-TDS 2.2.5.4-2.2.5.6):
// non-nullable columns as the fixed-length types, nullable ones as the ...N types; before 7.2
// the max types as ntext/image, before 7.3 the date and time types as nvarchar.

#include "engine/api/engine_api.h"
#include "protocol/wire_writer.h"

namespace sandbox::tds {

void writeTypeInfo(WireWriter& w, const Column& c, uint32_t tdsVersion);
// inRow: ntext/image carry a text pointer in rows, not in RETURNVALUE.
void writeValue(WireWriter& w, const Column& c, const Value& v, uint32_t tdsVersion, bool inRow);
// Before 7.2 there are no max types: nvarchar(max) goes out as ntext, varbinary(max) as image.
bool asLegacyLob(const Column& c, uint32_t tdsVersion);

} // namespace sandbox::tds
