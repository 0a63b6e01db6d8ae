#pragma once
// How big a database's files are, in 8 KB pages, in the one way sys.master_files, RESTORE
// FILELISTONLY, DBCC SHRINKDATABASE and the "Processed n pages" messages all report it.
//
// A file has an allocated size (DatabaseFile::sizePages) and the data file holds used pages.
// The allocated size starts at model's 8 MB, grows by FILEGROWTH's 64 MB whenever the used pages
// outgrow it, and comes down only through DBCC SHRINKDATABASE; it is kept with the database.

#include "engine/storage/database.h"

#include <cstdint>

namespace sandbox::storage {

inline constexpr int64_t pageBytes = 8192;
inline constexpr int64_t initialFilePages = 1024; // 8 MB
inline constexpr int64_t growthPages = 8192;      // 64 MB
inline constexpr int64_t logUsedPages = 2;        // what a log backup or restore processes

// The pages the data file uses for a database that serializes to `serializedBytes`: the
// contents plus the fixed system pages every database has.
int64_t usedDataPages(uint64_t serializedBytes);

// Grows `file` in FILEGROWTH steps until it holds `usedPages`.
void growToHold(DatabaseFile& file, int64_t usedPages);

} // namespace sandbox::storage
