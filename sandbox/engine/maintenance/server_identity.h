#pragma once
// The machine name RESTORE HEADERONLY reports for a backup set.

#include <string>

namespace sandbox::maintenance {

std::string machineName(); // the host's name

} // namespace sandbox::maintenance
