#include "engine/maintenance/server_identity.h"

#include <unistd.h>

namespace sandbox::maintenance {

std::string machineName()
{
    char buffer[256] = {};
    if (::gethostname(buffer, sizeof buffer - 1) != 0 || buffer[0] == '\0')
        return "SANDBOX";
    return buffer;
}

} // namespace sandbox::maintenance
