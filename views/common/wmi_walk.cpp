/*
 * Runs a WMI query as a For Each whose errors are resumed. When no services object is given, it
 * binds root/cimv2 of the machine, runs ExecQuery, and hands each instance to the body while
 * counting them. The body ends the walk by returning false, which throws a private marker that is
 * caught here without recording a failure. Errors from the binding, the query or the enumeration
 * are kept in the result. If nothing was handed out, the body is then called once with null.
 * ReadProperty wraps a single property get in the same way.
 */
#include "views/common/wmi_walk.h"

#include <new>
#include <string>

#include "platform/wmi/scripting.h"
#include "views/common/wmi_moniker.h"

namespace kal::views {

using namespace win;

namespace {
// Thrown through the platform's walk to leave it early; never escapes WalkQuery.
struct StopWalk {};
}  // namespace

WalkResult WalkQuery(IDispatch* services, std::string_view machine, std::string_view query,
                     const WalkBody& body) {
    WalkResult result;
    try {
        ComPtr<IDispatch> bound;
        if (!services) {
            bound = plat::wmi::GetObject(WmiMoniker(machine));
            services = bound.Get();
        }
        Variant set = vb::Invoke(services, "ExecQuery", DISPATCH_METHOD, {Variant(std::string(query))});
        ComPtr<IDispatch> instances = set.AsDispatch();
        // A query result that is not an object is raised as vbErrObjectRequired, so it takes the
        // same failure path as other errors.
        if (!instances) vb::Raise(vb::vbErrObjectRequired);
        plat::wmi::ForEach(instances.Get(), [&](Variant& item) {
            ++result.given;
            ComPtr<IDispatch> instance = item.AsDispatch();
            if (!body(instance.Get())) throw StopWalk{};
        });
    } catch (const StopWalk&) {
    } catch (const vb::Error& e) {
        result.failure = e;
    } catch (const std::bad_alloc&) {
        result.failure = vb::Error(vb::vbErrOutOfMemory);
    }
    // This runs after the catch blocks. A failure that comes after at least one instance does not
    // produce the null call.
    if (result.StartFailed()) body(nullptr);
    return result;
}

std::optional<Variant> ReadProperty(IDispatch* instance, std::string_view name,
                                    std::optional<vb::Error>* failure) {
    if (!instance) return std::nullopt;
    try {
        return vb::Invoke(instance, name, DISPATCH_PROPERTYGET);
    } catch (const vb::Error& e) {
        if (failure) *failure = e;
        return std::nullopt;
    }
}

}  // namespace kal::views
