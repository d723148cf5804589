// Instance providers: classes that a COM server serves, loaded by class identifier through the
// machine's registry, initialised once per machine and namespace, asked through an object sink.
#pragma once

#include <string>

#include "platform/wmi/service.h"

namespace plat::wmi {

// CreateInstanceEnumAsync for `cls`; the provider's status ends the result.
win::HRESULT ProviderEnumerate(const Session& session, const ClassPtr& cls,
                               const std::string& clsid, EnumResult& out);
// GetObjectAsync with the canonical path.
win::HRESULT ProviderGetObject(const Session& session, const ClassPtr& cls,
                               const std::string& clsid, const std::string& path, InstancePtr& out);

}  // namespace plat::wmi
