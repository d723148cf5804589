// The COM objects behind both client faces: class objects and instances, enumerators and the
// services of a session; and the conversion of CIM values to automation values and back.
#pragma once

#include <optional>

#include "platform/automation/variant.h"
#include "platform/wmi/service.h"
#include "platform/wmi/wbemcli.h"

namespace plat::wmi {

// How a face hands integers to its client: the COM face as WMI's VARIANT types (uint8 as a
// Byte, sint16 as an Integer ...), the scripting face every integer of 32 bits or less as a
// Long. Both give 64-bit integers as text and uint8 arrays as Byte arrays.
enum class Face { Com, Scripting };

win::Variant ToVariant(const Value& value, CimType type, bool array, Face face);
// Null/Empty become Null; texts arrive as ANSI and are kept as UTF-8. No result for a value
// the model cannot hold (an object, an error value).
std::optional<Value> FromVariant(const win::Variant& value);

// The class object or instance an IWbemClassObject of this platform wraps; null for an object
// that is not one of ours.
struct IPlatformObject : win::IUnknown {
    static constexpr win::IID kIid = plat::ConstGuid("{6B1D4C2A-0F53-4E37-9A61-2C8E0D7B5A10}");
    virtual ClassPtr ObjectClass() = 0;
    virtual Instance* ObjectInstance() = 0;  // null for a class object

  protected:
    ~IPlatformObject() = default;
};

// A new IWbemClassObject (reference count 1) for a class, or for a copy of an instance.
win::IWbemClassObject* NewClassObject(SessionPtr session, ClassPtr cls);
win::IWbemClassObject* NewInstanceObject(SessionPtr session, const Instance& instance);
// A new enumerator over a request's result.
win::IEnumWbemClassObject* NewEnumerator(SessionPtr session, EnumResult result);
// A new IWbemServices proxy for a session (reference count 1).
win::IWbemServices* NewServices(SessionPtr session);
// The default impersonation level of a new proxy: the process's COM security, else identify.
win::DWORD DefaultImpersonationLevel();

// Connects as ConnectServer does: "root\cimv2", "\\.\root\cimv2", "\\NAME\root\cimv2",
// "//NAME/root/cimv2".
win::HRESULT ConnectResource(std::string_view resource, SessionPtr& out);

}  // namespace plat::wmi
