#pragma once
// Reads the sandbox's statement log (one flat JSON object per line) back for assertions.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace corvane::testing {

// A JSON scalar: string, number (kept as text) or null.
struct JsonScalar
{
    enum Kind
    {
        String,
        Number,
        Null,
        Bool
    } kind = Null;
    std::string text;
};

// Parses one flat JSON object of scalars; nullopt when the line is not one.
std::optional<std::map<std::string, JsonScalar>> parseFlatJsonObject(const std::string& line);

// Every line of file, parsed; unparsable lines are returned as empty maps.
std::vector<std::map<std::string, JsonScalar>> readJsonLines(const std::filesystem::path& file);

} // namespace corvane::testing
