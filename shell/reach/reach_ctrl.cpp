/*
 * Implements the KALReach control's late-bound members. A dispatch map routes each dispatch id to
 * a handler, and many handlers answer with fixed empty text or zero. The working handlers read or
 * write string values under the product's version key on a machine named after an access key.
 * Others report whether a banner text is set locally, or start the health script or the edition's
 * exporter from the installed program folder. Each handler answers through the DispCall, and
 * status-style results are LONG 1 on success and 0 otherwise.
 */
#include "shell/reach/reach_ctrl.h"

#include <string>

#include "hwlib/common/product_key.h"
#include "hwlib/common/reg_value.h"
#include "shell/common/access_contract.h"
#include "shell/common/machine_access.h"
#include "shell/common/write_key.h"

namespace kal::reach {

using namespace win;

namespace {

// The control's fixed buffers; a text that would not fit is refused, never cut.
constexpr std::size_t kMachineSize = 256;
constexpr std::size_t kReadPathSize = 256;
constexpr std::size_t kWritePathSize = 512;
constexpr std::size_t kDataSize = 256;
constexpr DWORD kValueSize = 512;

// Strictly less than size leaves room for a terminating zero: 255 characters fit a 256 buffer, but
// 256 do not.
bool Fits(const std::string& text, std::size_t size) { return text.size() < size; }

}  // namespace

CKALReachCtrl::CKALReachCtrl(plat::ModuleCounts& counts)
    : ControlObject("KALReach", 1200, 1200, /*invisibleAtRunTime=*/true), counted_(counts) {}

// Properties 1 and 2 accept both get and put, and EmptyText serves both, so a put is accepted and
// dropped. Only ids 6, 9, 13, 14 and 19 reach working handlers.
const plat::DispatchMap<CKALReachCtrl>& CKALReachCtrl::DispMap() {
    using C = CKALReachCtrl;
    constexpr WORD kProp = DISPATCH_PROPERTYGET | DISPATCH_PROPERTYPUT;
    static const plat::DispatchMap<C> map{{
        {1, "ConnectionName", kProp, {VT_BSTR}, &C::EmptyText},
        {2, "InstallPath", kProp, {VT_BSTR}, &C::EmptyText},
        {3, "GetMachineName", DISPATCH_METHOD, {VT_I4}, &C::EmptyText},
        {4, "GetMachineCnt", DISPATCH_METHOD, {}, &C::Zero},
        {5, "SetRegConnectionName", DISPATCH_METHOD, {VT_BSTR}, &C::Zero},
        {6, "SetRegSZValue", DISPATCH_METHOD, {VT_BSTR, VT_BSTR, VT_BSTR, VT_BSTR}, &C::SetRegSZValue},
        {7, "DeleteRegValue", DISPATCH_METHOD, {VT_BSTR, VT_BSTR}, &C::Zero},
        {8, "GetRegConnectionName", DISPATCH_METHOD, {VT_BYREF | VT_I4}, &C::EmptyText},
        {9, "GetRegSZValue", DISPATCH_METHOD, {VT_BSTR, VT_BSTR, VT_BSTR, VT_BYREF | VT_I4}, &C::GetRegSZValue},
        {10, "SetRegKey", DISPATCH_METHOD, {VT_BSTR, VT_BSTR}, &C::Zero},
        {11, "DeleteRegKey", DISPATCH_METHOD, {VT_BSTR, VT_BSTR}, &C::Zero},
        {12, "EnumRegKey", DISPATCH_METHOD, {VT_BSTR, VT_I2, VT_BYREF | VT_I4}, &C::EmptyText},
        {13, "GetBannerString", DISPATCH_METHOD, {VT_BSTR}, &C::GetBannerString},
        {14, "RunApp", DISPATCH_METHOD, {VT_BSTR}, &C::RunApp},
        {15, "SetRegSZValueEx", DISPATCH_METHOD, {VT_BSTR, VT_BSTR, VT_BSTR, VT_BSTR}, &C::Zero},
        {16, "GetRegSZValueEx", DISPATCH_METHOD, {VT_BSTR, VT_BSTR, VT_BSTR, VT_BYREF | VT_I4}, &C::EmptyText},
        {17, "GetKVOVersion", DISPATCH_METHOD, {VT_BSTR, VT_BYREF | VT_I4}, &C::EmptyText},
        {18, "RefreshInf", DISPATCH_METHOD, {}, &C::Zero},
        {19, "ExportLog", DISPATCH_METHOD, {}, &C::ExportLog},
        {DISPID_ABOUTBOX, "AboutBox", DISPATCH_METHOD, {}, &C::Nothing},
    }};
    return map;
}

// A put returns nothing, while any get or method call answers with an empty string. By-reference
// arguments are left as the caller set them.
void CKALReachCtrl::EmptyText(plat::DispCall& call) {
    if (!call.IsPut()) call.Return(Variant(std::string()));
}
void CKALReachCtrl::Zero(plat::DispCall& call) { call.Return(Variant(LONG{0})); }
void CKALReachCtrl::Nothing(plat::DispCall&) {}

void CKALReachCtrl::GetRegSZValue(plat::DispCall& call) {
    Variant& status = call[3];
    std::string machine;
    std::string value;
    // Short-circuit order: the access key is checked before the machine size and before any
    // registry read, so a wrong key touches nothing.
    bool done = MatchAccessKey(call[0].AsString(), ReadAccessKey(), machine) &&
                Fits(machine, kMachineSize) &&
                shell::ReadVersionText(machine, call[1].AsString(), call[2].AsString().c_str(),
                                       kReadPathSize, kValueSize, value);
    // The status is written back on success and failure alike, overwriting whatever the caller
    // passed.
    status = Variant(LONG{done ? 1 : 0});
    call.Return(Variant(done ? value : std::string()));
}

void CKALReachCtrl::SetRegSZValue(plat::DispCall& call) {
    std::string machine, keyPath;
    const std::string& data = call[3].AsString();
    // The data must be under 256 characters and the composed key path must fit 512. Both are
    // checked before the value is written on the named machine.
    bool done = MatchAccessKey(call[0].AsString(), WriteAccessKey(), machine) &&
                Fits(machine, kMachineSize) && Fits(data, kDataSize) &&
                shell::VersionKeyPath(machine, call[1].AsString(), kWritePathSize, keyPath) &&
                common::SetMachineStringValue(machine.c_str(), keyPath.c_str(),
                                              call[2].AsString().c_str(), data.c_str());
    call.Return(Variant(LONG{done ? 1 : 0}));
}

void CKALReachCtrl::GetBannerString(plat::DispCall& call) {
    std::string banner;
    // The argument is ignored. The empty machine and subkey read BannerString from the local
    // version key, and an empty text counts as none. The answer is the text "1" or "0".
    bool shown = shell::ReadVersionText("", "", "BannerString", kValueSize, kValueSize, banner) &&
                 !banner.empty();
    call.Return(Variant(std::string(shown ? "1" : "0")));
}

void CKALReachCtrl::RunApp(plat::DispCall& call) {
    std::string pathName;
    // The argument is ignored; the script path is quoted so that a folder with blanks stays one
    // argument.
    bool done = shell::ReadProgramFolder(pathName) &&
                shell::StartProgram("WSCRIPT \"" + pathName + "\\KALVitals.vbs\"");
    call.Return(Variant(LONG{done ? 1 : 0}));
}

void CKALReachCtrl::ExportLog(plat::DispCall& call) {
    std::string pathName;
    // Without an install folder the call answers 0 and starts nothing.
    if (!shell::ReadProgramFolder(pathName)) {
        call.Return(Variant(LONG{0}));
        return;
    }
    DWORD type = 0;
    // A missing ConnectMachineType, or any value other than 1, 2 or 3, leaves the exporter in the
    // install folder itself.
    if (common::QueryMachineValue("", HKEY_LOCAL_MACHINE, common::kProductRegistryKey, "ConnectMachineType",
                                  reinterpret_cast<BYTE*>(&type), sizeof type)) {
        switch (type) {
            case 1: pathName += "\\Local_Export(OldLap)"; break;
            case 2: pathName += "\\Local_Export(OldZel)"; break;
            case 3: pathName += "\\Local_Export(QD)"; break;
            default: break;
        }
    }
    // Quoted, so that a folder with blanks cannot start another program in its place.
    call.Return(Variant(LONG{shell::StartProgram("\"" + pathName + "\\KALDump.exe\"") ? 1 : 0}));
}

}  // namespace kal::reach
