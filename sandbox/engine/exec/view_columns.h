#pragma once
// The short spellings the system views (catalog_views.cpp, catalog_compat.cpp,
// connection_views.cpp) describe their columns and values with.

#include "engine/exec/runtime.h"

#include <string>

namespace sandbox::exec::views {

inline Column col(const char* name, SqlType type, int maxLength = 0, bool nullable = false)
{
    Column c;
    c.name = name;
    c.type = type;
    c.maxLength = maxLength;
    c.nullable = nullable;
    return c;
}

// nvarchar(128), as the views show names.
inline Column sysname(const char* name, bool nullable = false)
{
    return col(name, SqlType::NVarChar, 128, nullable);
}

inline Value text(const std::string& s)
{
    return s;
}

inline Value num(int64_t v)
{
    return v;
}

} // namespace sandbox::exec::views
