// The WMI service of a machine: what both client faces (scripting and COM) call. A session is
// one client's connection to one namespace of one machine; every call reads the repository as
// it stands (a cheap check when nothing changed) and applies the machine's WMI faults.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/errors.h"
#include "platform/machine/machine.h"
#include "platform/wmi/cim.h"
#include "platform/wmi/repository.h"

namespace plat::wmi {

// The instances of a request in order, and how it ended: S_OK, or the failure met after them.
struct EnumResult {
    std::vector<InstancePtr> items;
    win::HRESULT end = win::S_OK;
    bool blanketRefused = false;  // the enumerator refuses to have its security blanket set
};

struct Faults;

class Session {
  public:
    // `server`: "", "." or a machine of the network; `ns`: "root\cimv2", "root/WMI" ...
    static win::HRESULT Connect(std::string_view server, std::string_view ns,
                                std::shared_ptr<Session>& out);

    const MachinePtr& Target() const { return machine_; }
    const std::string& Namespace() const { return ns_; }
    bool Remote() const { return remote_; }

    // The class object; WBEM_E_NOT_FOUND when the namespace has no such class.
    win::HRESULT GetClass(std::string_view name, ClassPtr& out) const;
    // Every instance of the class and the classes derived from it.
    win::HRESULT Enumerate(std::string_view cls, EnumResult& out) const;
    win::HRESULT ExecQuery(std::string_view wql, EnumResult& out) const;
    // A class path gives the class (instance null); an instance path gives the instance.
    win::HRESULT GetObject(std::string_view path, InstancePtr& instance, ClassPtr& cls) const;
    // Runs a method on a class (static) or an instance path; `out` holds ReturnValue.
    win::HRESULT ExecMethod(std::string_view path, std::string_view method, const Instance* in,
                            InstancePtr& out) const;
    win::HRESULT PutInstance(const Instance& instance) const;
    win::HRESULT DeleteClass(std::string_view cls) const;

    // The client's impersonation level from its proxy blanket (RPC_C_IMP_LEVEL_*); a provider
    // request impersonates at this level.
    win::DWORD impersonationLevel = 3;

  private:
    // The steps of a request, under the machine's faults as the request found them.
    win::HRESULT Open(NamespacePtr& out) const;
    win::HRESULT Enumerate(const Faults& faults, std::string_view cls, EnumResult& out) const;
    win::HRESULT EnumerateClass(const Faults& faults, const NamespacePtr& data, const ClassPtr& cls,
                                EnumResult& out) const;
    win::HRESULT Associators(const NamespacePtr& data, std::string_view source,
                             std::string_view resultClass, EnumResult& out) const;
    win::HRESULT GetObject(const Faults& faults, std::string_view path, InstancePtr& instance,
                           ClassPtr& cls) const;

    MachinePtr machine_;
    std::string ns_;
    bool remote_ = false;
};

using SessionPtr = std::shared_ptr<Session>;

// The CLSID text a class's provider is registered with, or empty for a class the repository
// serves itself (`[dynamic, provider("Name")]` and an `__Win32Provider` instance of that Name).
std::string ProviderClsid(const NamespaceData& data, const CimClass& cls);

}  // namespace plat::wmi
