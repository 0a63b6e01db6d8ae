// sys.dm_os_volume_stats(database_id, file_id): the volume that holds a database file, read from
// the file system the file lives on (or what SANDBOX VOLUME FREE says is available).
#include "engine/api/faults.h"
#include "engine/exec/messages.h"
#include "engine/exec/runtime.h"
#include "engine/storage/volume.h"

namespace sandbox::exec {

namespace {
// Every column of the view may be NULL.
Column column(const char* name, SqlType type, int maxLength = 0)
{
    Column c = makeColumn(type, maxLength);
    c.name = name;
    c.nullable = true;
    return c;
}

std::vector<Column> volumeColumns()
{
    return {column("database_id", SqlType::Int),
            column("file_id", SqlType::Int),
            column("volume_mount_point", SqlType::NVarChar, 256),
            column("volume_id", SqlType::NVarChar, 256),
            column("logical_volume_name", SqlType::NVarChar, 256),
            column("file_system_type", SqlType::NVarChar, 256),
            column("total_bytes", SqlType::BigInt),
            column("available_bytes", SqlType::BigInt),
            column("supports_compression", SqlType::TinyInt),
            column("supports_alternate_streams", SqlType::TinyInt),
            column("supports_sparse_files", SqlType::TinyInt),
            column("is_read_only", SqlType::TinyInt),
            column("is_compressed", SqlType::TinyInt),
            column("incurs_seek_penalty", SqlType::TinyInt)};
}

std::optional<int64_t> integerArgument(const Datum& d)
{
    Column bigint;
    bigint.type = SqlType::BigInt;
    const Value v = convert(d, bigint, Conversion::Implicit);
    if (!std::holds_alternative<int64_t>(v))
        return std::nullopt;
    return std::get<int64_t>(v);
}
} // namespace

Relation volumeStats(Runtime& rt, const sql::TableRef& ref, const std::vector<Datum>& args)
{
    if (args.size() < 2)
        throw messages::tooFewArguments("sys.dm_os_volume_stats");
    if (args.size() > 2)
        throw messages::tooManyArguments("dm_os_volume_stats", 3);
    if (!rt.ctx.session().sysadmin) {
        rt.ctx.sendError(messages::viewServerStateDenied());
        throw messages::serverStatePermission();
    }
    Relation r;
    r.qualifier = ref.alias.empty() ? ref.name.name : ref.alias;
    r.columns = volumeColumns();
    const std::optional<int64_t> databaseId = integerArgument(args[0]);
    const std::optional<int64_t> fileId = integerArgument(args[1]);
    if (!databaseId || !fileId)
        return r;
    const storage::Database* db = rt.ctx.instance().findById(static_cast<int>(*databaseId));
    if (!db)
        return r;
    for (const storage::DatabaseFile& file : db->files) {
        if (file.fileId != *fileId)
            continue;
        const std::optional<storage::Volume> volume = storage::volumeOf(file.physicalPath);
        if (!volume)
            return r;
        const int64_t available =
            rt.ctx.faults().volumeFreeBytes().value_or(volume->availableBytes);
        r.rows.push_back(
            {Value{static_cast<int64_t>(db->databaseId)}, Value{static_cast<int64_t>(file.fileId)},
             Value{volume->mountPoint}, Value{volume->mountPoint}, Value{std::string()},
             Value{volume->fileSystemType}, Value{volume->totalBytes}, Value{available},
             Value{int64_t{0}}, Value{int64_t{0}}, Value{int64_t{1}},
             Value{int64_t{volume->readOnly ? 1 : 0}}, Value{int64_t{0}}, Value{int64_t{0}}});
    }
    return r;
}

} // namespace sandbox::exec
