#include "protocol/rpc_request.h"

#include "protocol/tds_version.h"
#include "protocol/ucs2.h"

#include <algorithm>
#include <cctype>

namespace sandbox::tds {
namespace {

constexpr uint16_t ProcIdSwitch = 0xFFFF;
constexpr uint8_t StatusByReference = 0x01;
constexpr uint8_t StatusDefault = 0x02;
constexpr uint8_t StatusEncrypted = 0x08;
// Between two calls of one message: BatchFlag 0x80, from 7.2 also 0xFF, and NoExecFlag 0xFE.
constexpr uint8_t BatchFlag = 0x80;
constexpr uint8_t BatchFlag72 = 0xFF;
constexpr uint8_t NoExecFlag = 0xFE;

std::string readUcs2(WireReader& r, size_t characters)
{
    const uint8_t* p = r.bytes(characters * 2);
    return ucs2leToUtf8(p, characters * 2);
}

bool separatorFollows(WireReader& r, uint32_t tdsVersion)
{
    if (r.atEnd())
        return false;
    const uint8_t b = r.peek();
    return b == BatchFlag || (atLeast72(tdsVersion) && (b == BatchFlag72 || b == NoExecFlag));
}

RpcCall readCall(WireReader& r, uint32_t tdsVersion)
{
    RpcCall call;
    const uint16_t nameLength = r.u16le();
    if (nameLength == ProcIdSwitch)
        call.procedureId = r.u16le();
    else
        call.procedureName = readUcs2(r, nameLength);
    call.options = r.u16le();
    while (!r.atEnd() && !separatorFollows(r, tdsVersion)) {
        RpcParameter p;
        p.name = readUcs2(r, r.u8());
        const uint8_t status = r.u8();
        p.byReference = (status & StatusByReference) != 0;
        p.defaultValue = (status & StatusDefault) != 0;
        if (status & StatusEncrypted) {
            call.rejected =
                ValueRejected(50000, "The sandbox does not take encrypted parameters (parameter " +
                                         std::to_string(call.parameters.size() + 1) + ").");
            return call;
        }
        try {
            p.value = readTypedValue(r, tdsVersion);
        } catch (const ValueRejected& e) {
            call.rejected = e;
            return call;
        }
        call.parameters.push_back(std::move(p));
    }
    return call;
}

} // namespace

uint16_t wellKnownProcedure(const std::string& name)
{
    // The last part of the name, without its brackets, case-insensitively.
    std::string last =
        name.substr(name.find_last_of('.') == std::string::npos ? 0 : name.find_last_of('.') + 1);
    if (last.size() >= 2 && last.front() == '[' && last.back() == ']')
        last = last.substr(1, last.size() - 2);
    std::transform(last.begin(), last.end(), last.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (last == "sp_executesql")
        return SpExecuteSql;
    if (last == "sp_prepare")
        return SpPrepare;
    if (last == "sp_execute")
        return SpExecute;
    if (last == "sp_prepexec")
        return SpPrepExec;
    if (last == "sp_unprepare")
        return SpUnprepare;
    return 0;
}

std::vector<RpcCall> parseRpcMessage(const std::vector<uint8_t>& payload, uint32_t tdsVersion)
{
    WireReader r(payload);
    skipAllHeaders(r, tdsVersion);
    std::vector<RpcCall> calls;
    for (;;) {
        calls.push_back(readCall(r, tdsVersion));
        if (calls.back().rejected || !separatorFollows(r, tdsVersion))
            break;
        r.u8();
        // Later calls carry no ALL_HEADERS of their own.
    }
    if (!calls.back().rejected && !r.atEnd())
        throw ProtocolError("bytes after the last RPC");
    return calls;
}

} // namespace sandbox::tds
