/*
 * Runs the exporter's WMI reads with errors resumed: a raised vb::Error or out-of-memory becomes
 * the pending error and the caller goes on. ResumedQuery binds and queries once, in its
 * constructor, and keeps a copy of any failure; each Walk sets that copy pending again before it
 * tries the result set. Increment and ReadResumed fail the same way: the counter stays at 32767
 * and the read gives nothing.
 */
#include "kaldump/engine/export_wmi.h"

#include <limits>
#include <string>

#include "platform/automation/vb.h"
#include "platform/wmi/scripting.h"
#include "views/common/wmi_moniker.h"

namespace kal::dump {

namespace vb = win::vb;
using win::ComPtr;
using win::IDispatch;
using win::SHORT;
using win::Variant;

void Increment(SHORT& counter) {
    Resumed([&] {
        if (counter == std::numeric_limits<SHORT>::max()) vb::Raise(vb::vbErrOverflow);
        ++counter;
    });
}

ResumedQuery::ResumedQuery(std::string_view machine, std::string_view className) {
    ComPtr<IDispatch> services;
    const bool ran = Resumed([&] {
        services = plat::wmi::GetObject(views::WmiMoniker(machine));
        set_ = vb::Invoke(services, "ExecQuery", win::DISPATCH_METHOD,
                          {Variant(views::SelectAll(className))});
    });
    if (!ran)
        failure_.emplace(PendingError().Number, PendingError().Description, PendingError().Source);
}

int ResumedQuery::Walk(const std::function<bool(IDispatch* instance)>& body) const {
    if (failure_) PendingError().Set(*failure_);
    // Thrown through the platform's walk to leave it early.
    struct StopWalk {};
    int given = 0;
    bool ran = false;
    try {
        // A result set that is not an object, as after a failed query, skips the walk and counts
        // as not run.
        ran = set_.IsObject() && Resumed([&] {
                  plat::wmi::ForEach(set_.AsDispatch().Get(), [&](Variant& item) {
                      ++given;
                      ComPtr<IDispatch> instance = item.AsDispatch();
                      if (!body(instance.Get())) throw StopWalk{};
                  });
              });
    } catch (const StopWalk&) {
        ran = true;
    }
    // A walk that failed before its first instance gives the body one pass with nullptr and
    // returns 1.
    if (!ran && given == 0) {
        body(nullptr);
        return 1;
    }
    return given;
}

std::optional<Variant> ReadResumed(IDispatch* instance, std::string_view property) {
    if (!instance) return std::nullopt;
    Variant value;
    if (!Resumed([&] { value = vb::Invoke(instance, property, win::DISPATCH_PROPERTYGET); }))
        return std::nullopt;
    return value;
}

}  // namespace kal::dump
