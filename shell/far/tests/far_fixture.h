// KALFar as the pages use it: created by class identifier on a console of a small domain,
// called late-bound with the method keys.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/automation/vb.h"
#include "platform/com/com.h"
#include "platform/testing/scratch.h"
#include "platform/testing/servers.h"
#include "shell/far/far_ctrl.h"
#include "shell/far/far_keys.h"

namespace kal::far::testing {

// Path under which SetUp installs the control's server on ADMIN, backed by the shared library
// passed with it.
inline constexpr const char* kOcx = "C:\\Program Files\\Kalvorn\\Orvanel\\KALFar.ocx";
inline constexpr const char* kProductKey = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Kalvorn\\KALVORN Orvanel";

// The product key with its version subkey and the values of a console or a managed machine.
inline std::string ProductKey(const std::string& version, const std::string& values) {
    // Returns registry-import text in two sections: the product key holding SetupType "Remote",
    // then its version subkey holding the given value lines. For example, ProductKey("2.0",
    // "\"BannerString\"=\"Gone\"\n") gives the product key section and a \2.0 section holding that
    // banner.
    return std::string("[") + kProductKey + "]\n\"SetupType\"=\"Remote\"\n\n[" + kProductKey +
           "\\" + version + "]\n" + values + "\n";
}

inline std::string ComputerSystem(const std::string& domain) {
    // Builds MOF text declaring one Win32_ComputerSystem named ADMIN in the given domain. Written
    // to wmi/root_cimv2.mof, it is what the control's WMI look-up of the domain reads, and an
    // empty domain stands for a look-up that finds none.
    return "#pragma namespace(\"\\\\\\\\.\\\\root\\\\cimv2\")\n"
           "class Win32_ComputerSystem { [key] string Name; string Domain; };\n"
           "instance of Win32_ComputerSystem { Name = \"ADMIN\"; Domain = \"" +
           domain + "\"; };\n";
}

class FarTest : public ::testing::Test {
  protected:
    // Builds a four-machine network. ADMIN is the console: version 3.10, ConnectionName NB, a
    // Pages subkey holding values A, B and C with subkeys One and Two, and an empty subkey Empty.
    // NB is a managed 2.0 machine with a RunOnce value and a Winlogon caption. GONE is 2.0 but
    // unreachable, and PARTNER sits in another domain with no product key.
    void SetUp() override {
        admin_ = AddMachine("ADMIN", "KALCORP");
        net_.ImportRegistry(
            admin_, ProductKey("3.10",
                               "\"ConnectionName\"=\"NB\"\n"
                               "\"PathName\"=\"C:\\\\Program Files\\\\Kalvorn\\\\Orvanel\"\n"
                               "\"BannerString\"=\"Console\"\n") +
                        "[" + kProductKey +
                        "\\3.10\\Pages]\n\"A\"=\"1\"\n\"B\"=\"2\"\n\"C\"=\"3\"\n\n[" + kProductKey +
                        "\\3.10\\Pages\\One]\n\n[" + kProductKey + "\\3.10\\Pages\\Two]\n\n[" +
                        kProductKey + "\\3.10\\Empty]\n");
        net_.ImportRegistry(
            admin_,
            "[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell "
            "Folders]\n\"Personal\"=\"C:\\\\Documents and Settings\\\\Administrator\\\\My "
            "Documents\"\n");
        net_.WriteFile(admin_, "wmi/root_cimv2.mof", ComputerSystem("kalcorp.example"));
        nb_ = AddMachine("NB", "KALCORP");
        net_.ImportRegistry(
            nb_,
            ProductKey("2.0", "\"BannerString\"=\"Property of Kalvorn\"\n") +
                "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunOnce]\n"
                "\"NCHGBIOSFORKALVORN\"=\"C:\\\\flash.exe\"\n\n"
                "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon]\n"
                "\"LegalNoticeCaption\"=\"Notice\"\n");
        auto gone = AddMachine("GONE", "KALCORP");
        net_.ImportRegistry(gone, ProductKey("2.0", "\"BannerString\"=\"Gone\"\n"));
        gone->SetSetting("network", "unreachable", "yes");
        AddMachine("PARTNER", "PARTNERS");
        // From here on, calls made in this process act on ADMIN, so a test that switches machine
        // must switch back before calling the control again.
        net_.UseMachine("ADMIN");
        // ASSERT in a void helper only returns from SetUp, so a failed install skips Create and
        // leaves far_ null.
        ASSERT_EQ(plat::testing::InstallServer(admin_, kOcx, "libKALFar.so"), win::S_OK);
        Create();
    }

    plat::MachinePtr AddMachine(const std::string& name, const std::string& domain) {
        auto m = net_.AddMachine(name);
        m->SetSetting("identity", "domain", domain);
        return m;
    }
    // A new control, as a new page creates it.
    void Create() {
        // Releases any previous control first, so each Create gives a control with no machine list
        // built yet. Tests call it again after changing what the domain look-up reads.
        far_ = nullptr;
        ASSERT_EQ(win::CoCreateInstance(kFarClsid, nullptr, win::CLSCTX_INPROC_SERVER,
                                        win::IID_IDispatch, far_.VoidAddress()),
                  win::S_OK);
    }
    // Invokes member id as a method with args in the given order. A status argument must be passed
    // as Variant::Ref so the member can write it back.
    win::Variant Call(win::DISPID id, std::vector<win::Variant> args = {}) {
        return win::vb::Invoke(far_, id, win::DISPATCH_METHOD, std::move(args));
    }
    // The member's own key.
    static std::string Key(win::DISPID id) { return MethodKey(id); }

    plat::testing::ScratchNetwork net_;
    plat::MachinePtr admin_, nb_;
    plat::com::Apartment apartment_;
    // Declared last, so it is destroyed first, while the apartment and the scratch network still
    // exist.
    win::ComPtr<win::IDispatch> far_;
};

}  // namespace kal::far::testing
