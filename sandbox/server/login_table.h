#pragma once
// The SQL logins this server accepts: sa, the --logins file and the optional control login.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace sandbox {

struct LoginAccount
{
    std::string name;
    std::string password;
    bool sysadmin = false;
    bool control = false;
};

class LoginTable
{
public:
    static constexpr const char* ControlLogin = "sandbox_control";

    void add(LoginAccount account);
    // Reads name<TAB>password<TAB>role lines, role sysadmin, user or control (the test-only
    // control login, also sysadmin). A line for sa replaces sa's password, so that passwords
    // can be given in a file instead of on a command line. Throws std::runtime_error on a bad line.
    void loadFile(const std::filesystem::path& file);

    // The account when name (case-insensitive, like SQL Server's default collation) and
    // password (exact) match.
    std::optional<LoginAccount> authenticate(const std::string& name,
                                             const std::string& password) const;

    std::vector<std::string> names() const;

private:
    std::vector<LoginAccount> m_accounts;
};

} // namespace sandbox
