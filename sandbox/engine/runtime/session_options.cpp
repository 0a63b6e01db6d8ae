#include "engine/runtime/session_options.h"

#include "engine/util/text.h"

#include <array>

namespace sandbox {

namespace {
// The languages of sys.syslanguages a Chinese server's clients ask for, with their date order
// and first weekday.
constexpr std::array<LanguageInfo, 6> languages = {{
    {"us_english", "English", 0, "mdy", 7},
    {"Deutsch", "German", 1, "dmy", 1},
    {"Français", "French", 2, "dmy", 1},
    {"British", "British English", 23, "dmy", 1},
    {"繁體中文", "Traditional Chinese", 28, "ymd", 7},
    {"简体中文", "Simplified Chinese", 30, "ymd", 7},
}};
} // namespace

const LanguageInfo* findLanguage(std::string_view nameOrAlias)
{
    const std::string wanted(nameOrAlias);
    for (const auto& l : languages)
        if (text::equalsIgnoreCase(std::string(l.name), wanted) ||
            text::equalsIgnoreCase(std::string(l.alias), wanted))
            return &l;
    return nullptr;
}

const LanguageInfo& defaultLanguage()
{
    return languages[0];
}

int32_t SessionOptions::atAtOptions() const
{
    const bool bits[] = {disableDefCnstChk,
                         implicitTransactions,
                         cursorCloseOnCommit,
                         ansiWarnings,
                         ansiPadding,
                         ansiNulls,
                         arithAbort,
                         arithIgnore,
                         quotedIdentifier,
                         nocount,
                         ansiNullDfltOn,
                         ansiNullDfltOff,
                         concatNullYieldsNull,
                         numericRoundAbort,
                         xactAbort};
    int32_t value = 0;
    for (size_t i = 0; i < std::size(bits); ++i)
        if (bits[i])
            value |= int32_t{1} << i;
    return value;
}

bool SessionOptions::ansiDefaults() const
{
    return ansiNulls && ansiNullDfltOn && ansiPadding && ansiWarnings && cursorCloseOnCommit &&
           implicitTransactions && quotedIdentifier;
}

void SessionOptions::setLanguage(const LanguageInfo& l)
{
    language = std::string(l.name);
    dateFormat = std::string(l.dateFormat);
    dateFirst = l.dateFirst;
}

SessionOptions SessionOptions::atLogin(const SessionContext& session)
{
    SessionOptions o;
    if (session.isoDefaults) {
        o.ansiWarnings = o.ansiPadding = o.ansiNulls = o.quotedIdentifier = true;
        o.ansiNullDfltOn = o.concatNullYieldsNull = true;
        o.textSize = -1;
    }
    const LanguageInfo* l = session.language.empty() ? nullptr : findLanguage(session.language);
    o.setLanguage(l ? *l : defaultLanguage());
    return o;
}

} // namespace sandbox
