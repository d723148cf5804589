// Installing the project's COM servers on a test machine, as the sample network's set-up does:
// a link on the machine's drive to the built library, registered by its DllRegisterServer.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "platform/base/errors.h"
#include "platform/machine/machine.h"

namespace plat::testing {

// Links `library` (a file of the build's bin folder) at `windowsPath` on the machine's drive and,
// when `registerIt`, runs its DllRegisterServer on that machine. Returns its result (S_OK when
// not registered). COM must be initialised on the calling thread.
win::HRESULT InstallServer(const MachinePtr& machine, std::string_view windowsPath,
                           std::string_view library, bool registerIt = true);

// Installs the stand-in resource component `<component>.clsResources` with numbered texts.
win::HRESULT InstallResources(const MachinePtr& machine, std::string_view component,
                              const std::map<int, std::string>& texts);

// The numbered texts of a component as the sample notebook installs them (its texts file).
std::map<int, std::string> SampleResourceTexts(std::string_view component);

}  // namespace plat::testing
