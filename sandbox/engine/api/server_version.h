#pragma once
// The one SQL Server release the sandbox claims to be. @@VERSION, SERVERPROPERTY, new
// databases' compatibility level, backup headers, PRELOGIN, LOGINACK and SSRP all read it, so a
// client sees one server whichever way it asks.
//
// SQL Server 2019 RTM: product version 15.0.2000.5, default compatibility level 150, internal
// database version 904.
#include <cstdint>
#include <string>

namespace sandbox::server_version {

inline constexpr int Major = 15;
inline constexpr int Minor = 0;
inline constexpr int Build = 2000;
inline constexpr int Revision = 5;
inline constexpr int CompatibilityLevel = 150;
inline constexpr int DatabaseVersion = 904;

// "15.0.2000.5": SERVERPROPERTY('ProductVersion') and the SSRP Version field.
inline std::string productVersion()
{
    std::string s = std::to_string(Major);
    s += '.';
    s += std::to_string(Minor);
    s += '.';
    s += std::to_string(Build);
    s += '.';
    s += std::to_string(Revision);
    return s;
}

// @@VERSION's text for that release.
inline std::string versionBanner()
{
    std::string s = "Microsoft SQL Server 2019 (RTM) - ";
    s += productVersion();
    s += " (X64) \n\tSep 24 2019 13:48:23 \n\tCopyright (C) 2019 Microsoft Corporation\n\t"
         "Developer Edition (64-bit) on Linux (Corvane sandbox) <X64>";
    return s;
}

// PRELOGIN VERSION and LOGINACK ProgVersion: major, minor, build (big-endian).
inline constexpr uint8_t VersionBytes[4] = {Major, Minor, (Build >> 8) & 0xFF, Build & 0xFF};

} // namespace sandbox::server_version
