#include "views/parts/cim_session.h"

#include "platform/wmi/scripting.h"

namespace kal::parts {

using namespace win;

namespace {
// Thrown through the platform's walk to leave it early; never escapes Walk.
struct StopWalk {};
}  // namespace

std::string WmiMoniker(std::string_view machineName) {
    return "winmgmts://" + std::string(machineName) + "/root/cimv2";
}

CimSession::CimSession(std::string_view machineName) {
    try {
        services_ = plat::wmi::GetObject(WmiMoniker(machineName));
    } catch (const vb::Error& e) {
        bindFailure_ = e;
    }
}

WalkResult CimSession::Walk(std::string_view className, const WalkBody& body) {
    WalkResult result;
    if (bindFailure_) {
        result.failure = bindFailure_;
    } else {
        try {
            Variant set = vb::Invoke(services_, "ExecQuery", DISPATCH_METHOD,
                                     {Variant("select * from " + std::string(className))});
            plat::wmi::ForEach(set.AsDispatch().Get(), [&](Variant& item) {
                ++result.passes;
                if (!body(item.AsDispatch().Get())) throw StopWalk{};
            });
        } catch (const StopWalk&) {
        } catch (const vb::Error& e) {
            result.failure = e;
        }
    }
    if (result.failure && result.passes == 0) {
        result.startFailed = true;
        result.passes = 1;
        body(nullptr);
    }
    return result;
}

std::optional<Variant> ReadProperty(IDispatch* instance, std::string_view name) {
    if (!instance) return std::nullopt;
    try {
        return vb::Invoke(instance, name, DISPATCH_PROPERTYGET);
    } catch (const vb::Error&) {
        return std::nullopt;
    }
}

}  // namespace kal::parts
