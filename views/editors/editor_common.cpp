/*
 * Implements the editors' WMI read and write helpers, and every failure leaves as a vb::Error.
 * ForEachInstance binds the machine's root/cimv2 anew on each call and runs "select *" over the
 * class. WriteEveryInstance builds its writes on that walk.
 */
#include "views/editors/editor_common.h"

#include "platform/automation/vb.h"
#include "platform/wmi/scripting.h"
#include "platform/wmi/wbem_errors.h"

namespace kal::editors {

using namespace win;

std::string PropertyText(IDispatch* object, std::string_view property) {
    Variant value = vb::Invoke(object, property, DISPATCH_PROPERTYGET);
    // Null becomes the empty text. Any other value goes through CStr, which may raise.
    return value.IsNull() ? std::string() : vb::CStr(value);
}

void ForEachInstance(std::string_view machine, std::string_view className,
                     const std::function<void(IDispatch* instance)>& body) {
    auto services = plat::wmi::GetObject(WmiMoniker(machine));
    Variant set = vb::Invoke(services, "ExecQuery", DISPATCH_METHOD,
                             {Variant(views::SelectAll(className))});
    plat::wmi::ForEach(set.AsDispatch().Get(), [&](Variant& item) {
        ComPtr<IDispatch> instance = item.AsDispatch();
        body(instance.Get());
    });
}

void WriteEveryInstance(std::string_view machine, std::string_view className,
                        std::string_view property, const Variant& value) {
    int written = 0;
    ForEachInstance(machine, className, [&](IDispatch* instance) {
        // Each instance is put twice, first with its own current value and then with the new one,
        // each followed by Put_. A failure at any step raises and ends the walk, and instances
        // already put keep what was stored.
        Variant current = vb::Invoke(instance, property, DISPATCH_PROPERTYGET);
        vb::Invoke(instance, property, DISPATCH_PROPERTYPUT, {current});
        vb::Invoke(instance, "Put_", DISPATCH_METHOD);
        vb::Invoke(instance, property, DISPATCH_PROPERTYPUT, {value});
        vb::Invoke(instance, "Put_", DISPATCH_METHOD);
        ++written;
    });
    // Counting instances lets a class with none report WBEM_E_NOT_FOUND instead of returning as
    // though it had written.
    if (written == 0) throw vb::ErrorFromHresult(WBEM_E_NOT_FOUND);
}

}  // namespace kal::editors
