#include "server/login_table.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <stdexcept>

namespace sandbox {
namespace {

bool equalsIgnoreCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

} // namespace

void LoginTable::add(LoginAccount account)
{
    m_accounts.erase(std::remove_if(m_accounts.begin(), m_accounts.end(),
                                    [&](const LoginAccount& a) {
                                        return equalsIgnoreCase(a.name, account.name);
                                    }),
                     m_accounts.end());
    m_accounts.push_back(std::move(account));
}

void LoginTable::loadFile(const std::filesystem::path& file)
{
    std::ifstream in(file);
    if (!in)
        throw std::runtime_error("cannot read logins file " + file.string());
    std::string line;
    int lineNumber = 0;
    while (std::getline(in, line)) {
        ++lineNumber;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        const auto tab1 = line.find('\t');
        const auto tab2 = tab1 == std::string::npos ? tab1 : line.find('\t', tab1 + 1);
        if (tab2 == std::string::npos || tab1 == 0)
            throw std::runtime_error("logins file line " + std::to_string(lineNumber) +
                                     ": expected name<TAB>password<TAB>role");
        const std::string role = line.substr(tab2 + 1);
        if (role != "sysadmin" && role != "user" && role != "control")
            throw std::runtime_error("logins file line " + std::to_string(lineNumber) +
                                     ": role must be sysadmin, user or control");
        add({line.substr(0, tab1), line.substr(tab1 + 1, tab2 - tab1 - 1), role != "user",
             role == "control"});
    }
}

std::optional<LoginAccount> LoginTable::authenticate(const std::string& name,
                                                     const std::string& password) const
{
    for (const LoginAccount& a : m_accounts) {
        if (equalsIgnoreCase(a.name, name))
            return a.password == password ? std::optional(a) : std::nullopt;
    }
    return std::nullopt;
}

std::vector<std::string> LoginTable::names() const
{
    std::vector<std::string> names;
    for (const LoginAccount& account : m_accounts)
        names.push_back(account.name);
    return names;
}

} // namespace sandbox
