/*
 * Binds to one machine's WMI namespace when the object is made and keeps any bind error instead of
 * throwing it. Walk then either reports that error after one pass without an instance, or passes
 * on the query's own failure and pass count.
 */
#include "views/parts/cim_session.h"

#include "platform/wmi/scripting.h"
#include "views/common/wmi_walk.h"

namespace kal::parts {

using namespace win;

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
        // A walk that cannot start still runs its body once, with a null instance.
        body(nullptr);
    } else {
        views::WalkResult walk = views::WalkQuery(services_.Get(), {}, views::SelectAll(className), body);
        result.failure = walk.failure;
        result.passes = walk.given;
    }
    // The pass without an instance counts as one.
    if (result.failure && result.passes == 0) result.passes = 1;
    return result;
}

}  // namespace kal::parts
