#include "engine/storage/row_changes.h"

namespace sandbox::storage {

namespace {
void writeRow(ByteWriter& w, const Table& t, const Row& row)
{
    for (size_t i = 0; i < t.columns.size(); ++i)
        w.value(i < row.size() ? row[i] : Value{});
}

Row readRow(ByteReader& r, const Table& t)
{
    Row row;
    row.reserve(t.columns.size());
    for (size_t c = 0; c < t.columns.size(); ++c)
        row.push_back(r.value());
    return row;
}

} // namespace

void writeRowChanges(ByteWriter& w, const Table& t, const std::vector<RowChange>& changes)
{
    w.u32(static_cast<uint32_t>(t.objectId));
    w.i64(t.identityNext);
    w.u8(t.identitySeeded ? 1 : 0);
    w.date(t.modifyDate);
    w.u32(static_cast<uint32_t>(changes.size()));
    for (const auto& change : changes) {
        w.u8(static_cast<uint8_t>(change.kind));
        switch (change.kind) {
        case RowChange::Kind::Insert:
            w.u64(change.rows.size());
            for (const auto& row : change.rows)
                writeRow(w, t, row);
            break;
        case RowChange::Kind::Update:
            w.u64(change.rows.size());
            for (size_t i = 0; i < change.rows.size(); ++i) {
                w.u64(change.positions[i]);
                writeRow(w, t, change.rows[i]);
            }
            break;
        case RowChange::Kind::Delete:
            w.u64(change.positions.size());
            for (uint64_t position : change.positions)
                w.u64(position);
            break;
        }
    }
}

void applyRowChanges(ByteReader& r, Table& t, size_t totalBytes)
{
    t.identityNext = r.i64();
    t.identitySeeded = r.u8() != 0;
    t.modifyDate = r.date();
    for (uint32_t n = r.u32(); n > 0; --n) {
        const auto kind = static_cast<RowChange::Kind>(r.u8());
        const uint64_t count = r.u64();
        if (count > totalBytes)
            throw FormatError("row count is corrupt");
        if (kind == RowChange::Kind::Insert) {
            for (uint64_t i = 0; i < count; ++i)
                t.rows.push_back(readRow(r, t));
        } else if (kind == RowChange::Kind::Update) {
            for (uint64_t i = 0; i < count; ++i) {
                const uint64_t position = r.u64();
                if (position >= t.rows.size())
                    throw FormatError("updated row out of range");
                t.rows[position] = readRow(r, t);
            }
        } else if (kind == RowChange::Kind::Delete) {
            std::vector<uint64_t> gone;
            for (uint64_t i = 0; i < count; ++i) {
                gone.push_back(r.u64());
                if (gone.back() >= t.rows.size() || (i > 0 && gone[i] <= gone[i - 1]))
                    throw FormatError("deleted row out of range");
            }
            size_t next = 0, kept = 0;
            for (size_t i = 0; i < t.rows.size(); ++i) {
                if (next < gone.size() && gone[next] == i) {
                    ++next;
                    continue;
                }
                if (kept != i)
                    t.rows[kept] = std::move(t.rows[i]);
                ++kept;
            }
            t.rows.resize(kept);
        } else {
            throw FormatError("unknown row change");
        }
    }
}

} // namespace sandbox::storage
