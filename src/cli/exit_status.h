#pragma once

namespace corvane::cli {

// The exit status scripts rely on.
enum ExitStatus : int
{
    exitSuccess = 0,
    exitFailure = 1, // the operation failed or was refused by the server's state
    exitUsage = 2,   // wrong command line
};

} // namespace corvane::cli
