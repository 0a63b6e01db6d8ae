#include "engine/storage/file_size.h"

namespace sandbox::storage {

int64_t usedDataPages(uint64_t serializedBytes)
{
    constexpr uint64_t systemPages = 288;
    return static_cast<int64_t>(systemPages + (serializedBytes + pageBytes - 1) / pageBytes);
}

void growToHold(DatabaseFile& file, int64_t usedPages)
{
    if (file.sizePages >= usedPages)
        return;
    const int64_t steps = (usedPages - file.sizePages + growthPages - 1) / growthPages;
    file.sizePages += steps * growthPages;
}

} // namespace sandbox::storage
