// The WMI connection every KALLens export opens, and reading instances into records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/wmi/wbemcli.h"

namespace kal::lens {

inline constexpr const char* kCimv2 = "\\\\.\\root\\CIMV2";
inline constexpr const char* kWmiNamespace = "\\\\.\\root\\WMI";

// Asks the proxy for its authentication level and sets its blanket to that level with
// impersonation and dynamic cloaking. The query's error when it fails (nothing changed then).
win::HRESULT SetWmiProxyBlanket(win::IUnknown* proxy);

// COM initialised on the calling thread for the length of a call: the thread is left as it was
// found (an apartment already there stays, a multithreaded thread stays multithreaded).
class ComScope {
  public:
    ComScope();
    ~ComScope();
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;

  private:
    win::HRESULT hr_;
};

// COM, the locator and the services of one namespace of this machine with the blanket set.
class WmiConnection {
  public:
    explicit WmiConnection(const char* resource = kCimv2);
    // S_OK when connected, else the failing step's error.
    win::HRESULT Result() const { return hr_; }
    bool Connected() const { return win::SUCCEEDED(hr_); }
    win::IWbemServices* Services() const { return services_.Get(); }

  private:
    ComScope com_;
    win::ComPtr<win::IWbemServices> services_;
    win::HRESULT hr_ = win::S_OK;
};

// Called for each instance in enumeration order; false stops the walk.
using InstanceVisitor = std::function<bool(win::IWbemClassObject*)>;

// What ends a reading as a failure besides a class that cannot be enumerated.
struct Reading {
    bool blanketRequired = true;  // a blanket that cannot be set on the enumerator
    bool breakOffFails = true;    // an enumeration that breaks off after some instances
};

// Enumerates a class (its blanket set) and asks for `batch` instances at a time until none
// come. S_OK when the instances ended (or the visitor stopped), else the failure met: the
// class could not be enumerated, or, where `how` says so, its blanket not set or the
// enumeration broke off.
win::HRESULT EachInstance(win::IWbemServices* services, const char* className, win::ULONG batch,
                          const InstanceVisitor& visit, Reading how = {});

// Property reads of one instance. A Null property, one the instance lacks, or one of another
// kind gives no value.
class Properties {
  public:
    explicit Properties(win::IWbemClassObject* object) : object_(object) {}
    std::optional<std::string> Text(const char* name) const;
    // Integers of up to 32 bits; a uint32 above 2^31 wraps, as WMI hands it.
    std::optional<std::int32_t> Long(const char* name) const;
    std::optional<bool> Bool(const char* name) const;

  private:
    win::IWbemClassObject* object_;
};

// Copies the text into a field of `room` bytes: cut to room - 1 bytes, then a terminator.
void CopyText(char* field, std::size_t room, std::string_view text);
template <std::size_t N>
void CopyText(char (&field)[N], std::string_view text) {
    CopyText(field, N, text);
}

// The first `room` characters of a text, as a conversion buffer of that many characters
// (terminator included) keeps them.
std::string_view Cut(std::string_view text, std::size_t room);

}  // namespace kal::lens
