#include "core/text/gb18030_codec.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <QTextCodec>
#endif

namespace corvane {

#if defined(_WIN32)

namespace {

constexpr UINT gb18030CodePage = 54936;
constexpr UINT gbkCodePage = 936;

UINT chineseCodePage()
{
    static const UINT page = IsValidCodePage(gb18030CodePage) ? gb18030CodePage : gbkCodePage;
    return page;
}

} // namespace

bool gb18030Complete()
{
    return chineseCodePage() == gb18030CodePage;
}

QString decodeGb18030(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return {};
    const UINT page = chineseCodePage();
    const int size = static_cast<int>(bytes.size());
    // Strict first; malformed input is decoded again leniently (the system's replacement
    // character for what it cannot read).
    for (const DWORD flags : {DWORD{MB_ERR_INVALID_CHARS}, DWORD{0}}) {
        const int length = MultiByteToWideChar(page, flags, bytes.constData(), size, nullptr, 0);
        if (length <= 0)
            continue;
        QString text(length, Qt::Uninitialized);
        MultiByteToWideChar(page, flags, bytes.constData(), size,
                            reinterpret_cast<wchar_t*>(text.data()), length);
        return text;
    }
    return {};
}

std::optional<QByteArray> encodeGb18030(const QString& text)
{
    if (text.isEmpty())
        return QByteArray();
    const UINT page = chineseCodePage();
    const auto* wide = reinterpret_cast<const wchar_t*>(text.utf16());
    const int size = static_cast<int>(text.size());
    // 54936 takes only WC_ERR_INVALID_CHARS and no default character; with 936 a character it
    // cannot carry shows up as the default character having been used.
    const DWORD flags = page == gb18030CodePage ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
    BOOL usedDefault = FALSE;
    BOOL* usedDefaultOut = page == gb18030CodePage ? nullptr : &usedDefault;
    const int length =
        WideCharToMultiByte(page, flags, wide, size, nullptr, 0, nullptr, usedDefaultOut);
    if (length <= 0 || usedDefault)
        return std::nullopt;
    QByteArray bytes(length, Qt::Uninitialized);
    WideCharToMultiByte(page, flags, wide, size, bytes.data(), length, nullptr, usedDefaultOut);
    return bytes;
}

#else

namespace {

QTextCodec* gb18030()
{
    static QTextCodec* const codec = QTextCodec::codecForName("GB18030");
    return codec;
}

} // namespace

bool gb18030Complete()
{
    return true;
}

QString decodeGb18030(const QByteArray& bytes)
{
    return gb18030()->toUnicode(bytes);
}

std::optional<QByteArray> encodeGb18030(const QString& text)
{
    return gb18030()->fromUnicode(text);
}

#endif

} // namespace corvane
