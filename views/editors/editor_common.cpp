#include "views/editors/editor_common.h"

#include "platform/automation/vb.h"
#include "platform/wmi/scripting.h"
#include "platform/wmi/wbem_errors.h"

namespace kal::editors {

using namespace win;

HRESULT RegisterEditor(const EditorServer& server, HMODULE module) {
    if (FAILED(plat::com::RegisterTypeLibrary(server.library, module))) return SELFREG_E_TYPELIB;
    plat::com::ClassRegistration control;
    control.clsid = server.clsid;
    control.userTypeName = server.progId;
    control.progId = server.progId;
    control.control = true;
    control.typeLibrary = server.library.libid;
    control.version =
        std::to_string(server.library.major) + "." + std::to_string(server.library.minor);
    if (FAILED(plat::com::RegisterInprocClass(control, module))) return SELFREG_E_CLASS;
    return S_OK;
}

HRESULT UnregisterEditor(const EditorServer& server) {
    std::vector<IID> interfaces;
    for (const auto& i : server.library.interfaces) interfaces.push_back(i.iid);
    if (FAILED(plat::com::UnregisterTypeLibrary(server.library.libid, server.library.major,
                                                server.library.minor, interfaces)))
        return SELFREG_E_TYPELIB;
    if (FAILED(plat::com::UnregisterInprocClass(server.clsid, server.progId)))
        return SELFREG_E_CLASS;
    return S_OK;
}

std::string PropertyText(IDispatch* object, std::string_view property) {
    Variant value = vb::Invoke(object, property, DISPATCH_PROPERTYGET);
    return value.IsNull() ? std::string() : vb::CStr(value);
}

void WriteEveryInstance(std::string_view machine, std::string_view className,
                        std::string_view property, const Variant& value) {
    auto services = plat::wmi::GetObject(WmiMoniker(machine));
    Variant set = vb::Invoke(services, "ExecQuery", DISPATCH_METHOD,
                             {Variant("select * from " + std::string(className))});
    int written = 0;
    plat::wmi::ForEach(set.AsDispatch().Get(), [&](Variant& item) {
        ComPtr<IDispatch> instance = item.AsDispatch();
        Variant current = vb::Invoke(instance, property, DISPATCH_PROPERTYGET);
        vb::Invoke(instance, property, DISPATCH_PROPERTYPUT, {current});
        vb::Invoke(instance, "Put_", DISPATCH_METHOD);
        vb::Invoke(instance, property, DISPATCH_PROPERTYPUT, {value});
        vb::Invoke(instance, "Put_", DISPATCH_METHOD);
        ++written;
    });
    if (written == 0) throw vb::ErrorFromHresult(WBEM_E_NOT_FOUND);
}

}  // namespace kal::editors
