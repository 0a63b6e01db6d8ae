#pragma once
// A TYPE_INFO followed by its value, as an RPC parameter carries it (MS-TDS 2.2.5.4-2.2.5.6),
// decoded into the engine's column types: integers, bit, real/float, decimal/numeric/money,
// datetime/smalldatetime/date/time/datetime2, uniqueidentifier, char/varchar/nchar/nvarchar
// (text/ntext and the max forms included) and binary/varbinary/image.

#include "engine/api/engine_api.h"
#include "protocol/wire_reader.h"

#include <stdexcept>
#include <string>

namespace sandbox::tds {

// A well-formed value this server cannot take (an unknown type, or a decimal beyond 38 digits):
// answered with the error, the connection stays.
struct ValueRejected : std::runtime_error
{
    ValueRejected(int32_t number, std::string text)
        : std::runtime_error(text), number(number), text(std::move(text))
    {
    }
    int32_t number;
    std::string text;
};

struct TypedValue
{
    Column type;
    Value value;
    uint8_t wireType = 0;
};

// Throws ProtocolError for a malformed stream, ValueRejected (with the type byte in its text) for
// a type outside the list above.
TypedValue readTypedValue(WireReader& r, uint32_t tdsVersion);

} // namespace sandbox::tds
