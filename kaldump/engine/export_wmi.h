// WMI reads as the exporter's readers run them, with errors resumed: a failing step leaves its
// failure pending (PendingError) and the reader goes on; the reader's check points log it.
#pragma once

#include <functional>
#include <new>
#include <optional>
#include <string_view>

#include "kaldump/engine/export_engine.h"
#include "platform/automation/dispatch.h"
#include "platform/automation/variant.h"
#include "platform/automation/vberror.h"

namespace kal::dump {

// One step with errors resumed: its failure becomes the pending error; true when none. Unlike
// a new vb::ResumeNext region it clears nothing, so that a failure not yet logged stays.
template <class Step>
bool Resumed(Step&& step) {
    try {
        step();
        return true;
    } catch (const win::vb::Error& e) {
        PendingError().Set(e);
    } catch (const std::bad_alloc&) {
        PendingError().Set(win::vb::Error(win::vb::vbErrOutOfMemory));
    }
    return false;
}

// An Integer counter's "+ 1": refused past 32767, the counter staying there.
void Increment(win::SHORT& counter);

// "select * from <class>" on a new binding of the machine's root/cimv2, walked as often as a
// reader wants. A binding or query that fails leaves its failure pending, and again at every
// walk, which then cannot start.
class ResumedQuery {
  public:
    ResumedQuery(std::string_view machine, std::string_view className);

    // For Each over the result: a walk that cannot start runs its body once with no instance in
    // hand; a walk that fails after some instances ends there. The body returns false to leave
    // the walk early. Returns the passes, the one without an instance included.
    int Walk(const std::function<bool(win::IDispatch* instance)>& body) const;

  private:
    win::Variant set_;
    std::optional<win::vb::Error> failure_;
};

// A property of the instance in hand; nothing without one (the fetch or walk that failed has
// left its cause pending) or when the read fails (its failure then pending).
std::optional<win::Variant> ReadResumed(win::IDispatch* instance, std::string_view property);

// A Null or unreadable property.
inline bool Missing(const std::optional<win::Variant>& value) {
    return !value || value->IsNull();
}

}  // namespace kal::dump
