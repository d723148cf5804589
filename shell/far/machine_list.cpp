/*
 * Builds the list of machine names in this machine's domain. LookUpDomain asks WMI for the domain,
 * StoreDomainName keeps its first label in domain_, and EnumerateDomainMachines walks the network
 * container of that name into names_. domain_ doubles as the mark of a successful look-up, so a
 * failed look-up is retried on the next build while a found domain is reused.
 */
#include "shell/far/machine_list.h"

#include <algorithm>
#include <vector>

#include "platform/com/com.h"
#include "platform/system/network.h"
#include "platform/wmi/wbem_errors.h"
#include "platform/wmi/wbemcli.h"

namespace kal::far {

using namespace win;

namespace {

constexpr std::size_t kDomainSize = 256;
// Initial size in bytes of the enumeration buffer; it grows whenever the provider asks for more.
constexpr DWORD kEnumerationBuffer = 16384;
constexpr LONG kInstanceTimeout = 2000;

}  // namespace

int MachineList::RefreshMachineList() {
    names_.clear();
    // names_ is emptied first, so a failed look-up or enumeration leaves an empty list.
    if (NeedsBuild() && !LookUpDomain()) return 0;
    return EnumerateDomainMachines() ? 1 : 0;
}

std::string MachineList::Name(long idx) const {
    // For example, with three names idx 1 gives names_[0], while idx 0 or 4 gives the empty text.
    if (idx < 1 || static_cast<std::size_t>(idx) > names_.size()) return {};
    return names_[static_cast<std::size_t>(idx) - 1];
}

int MachineList::LookUpDomain() {
    ComPtr<IWbemLocator> locator;
    if (FAILED(CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER, IID_IWbemLocator,
                                locator.VoidAddress())))
        return 0;
    ComPtr<IWbemServices> services;
    if (FAILED(locator->ConnectServer("\\\\.\\root\\cimv2", nullptr, nullptr, nullptr, 0, nullptr,
                                      nullptr, services.GetAddressOf())))
        return 0;
    CoSetProxyBlanket(services.Get(), RPC_C_AUTHN_WINNT, RPC_C_AUTHZ_NONE, nullptr,
                      RPC_C_AUTHN_LEVEL_CALL, RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE);
    ComPtr<IEnumWbemClassObject> instances;
    if (FAILED(services->CreateInstanceEnum("Win32_ComputerSystem", 0, nullptr,
                                            instances.GetAddressOf())))
        return 0;
    // With several instances the last one's domain stays.
    std::string found;
    for (;;) {
        ComPtr<IWbemClassObject> system;
        ULONG returned = 0;
        // Fetches one instance per call; a failure, a timeout without an instance or the end of
        // the set ends the loop.
        if (FAILED(instances->Next(kInstanceTimeout, 1, system.GetAddressOf(), &returned)) ||
            returned == 0)
            break;
        Variant domain;
        if (SUCCEEDED(system->Get("Domain", 0, &domain, nullptr, nullptr)) &&
            domain.Type() == VT_BSTR && domain.AsString().size() < kDomainSize)
            found = domain.AsString();
    }
    // Without a domain there is nothing to enumerate: the next list build looks again.
    if (found.empty()) return 0;
    StoreDomainName(found);
    // 0 when the domain began with a dot and so left an empty first label.
    return domain_.empty() ? 0 : 1;
}

void MachineList::StoreDomainName(const std::string& domain) {
    // For example, ABC.DEF becomes ABC; a name without a dot is kept whole.
    domain_ = domain.substr(0, domain.find('.'));
}

bool MachineList::EnumerateDomainMachines() {
    names_.clear();
    NETRESOURCE container{};
    std::string remoteName = domain_;
    container.lpRemoteName = remoteName.data();
    HANDLE enumeration = nullptr;
    if (WNetOpenEnum(RESOURCE_GLOBALNET, RESOURCETYPE_ANY, 0, &container, &enumeration) != NO_ERROR)
        return false;
    // Records and their texts share the buffer; NETRESOURCE slots keep it aligned.
    std::vector<NETRESOURCE> buffer(kEnumerationBuffer / sizeof(NETRESOURCE));
    std::vector<std::string> names;
    DWORD rc;
    for (;;) {
        // All ones asks for as many entries as fit in the buffer.
        DWORD count = 0xFFFFFFFF;
        DWORD size = static_cast<DWORD>(buffer.size() * sizeof(NETRESOURCE));
        rc = WNetEnumResource(enumeration, &count, buffer.data(), &size);
        if (rc == static_cast<DWORD>(ERROR_MORE_DATA)) {
            // size now holds the bytes required; one slot more covers a size that is not a
            // multiple of the record size.
            buffer.resize(size / sizeof(NETRESOURCE) + 1);
            continue;
        }
        if (rc != NO_ERROR) break;
        for (DWORD i = 0; i < count; ++i) {
            std::string name = buffer[i].lpRemoteName ? buffer[i].lpRemoteName : "";
            // Removes every backslash, so a remote name given as two backslashes and a host
            // becomes the bare host name.
            std::erase(name, '\\');
            names.push_back(std::move(name));
        }
    }
    WNetCloseEnum(enumeration);
    // Only reaching the end of the entries counts as success. Any other stop drops the partly read
    // names and leaves names_ empty.
    if (rc != static_cast<DWORD>(ERROR_NO_MORE_ITEMS)) return false;
    names_ = std::move(names);
    return true;
}

}  // namespace kal::far
