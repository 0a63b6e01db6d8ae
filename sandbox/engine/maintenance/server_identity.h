#pragma once
// Who made a backup: the server and machine names that RESTORE HEADERONLY reports.

#include <string>

namespace sandbox::maintenance {

std::string serverName();  // @@SERVERNAME of the sandbox
std::string machineName(); // the host's name

} // namespace sandbox::maintenance
