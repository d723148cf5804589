// The members beyond the product key: fixed Windows values of a managed machine, the current
// user's documents folder and the start of the remote exporter.
#include <string>

#include "hwlib/common/product_key.h"
#include "hwlib/common/reg_value.h"
#include "shell/common/machine_access.h"
#include "shell/far/far_ctrl.h"
#include "shell/far/far_keys.h"

namespace kal::far {

using namespace win;

namespace {

struct FixedValue {
    LONG idx;
    const char* key;
    const char* value;
};

constexpr const char* kRunOnce = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunOnce";
constexpr const char* kWinlogon = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon";

// The values SetRegSZValueEx may write, REG_SZ below HKEY_LOCAL_MACHINE of a managed machine.
constexpr FixedValue FixedValueTable[] = {
    {1, kRunOnce, "NCHGBIOSFORKALVORN"},
    {2, kWinlogon, "LegalNoticeCaption"},
    {3, kWinlogon, "LegalNoticeText"},
    {4, kWinlogon, "LogonPrompt"},
    {10, "SOFTWARE\\KALVORN\\KALVORN Orvanel", "ManagementMachineName"},
};

constexpr std::size_t kDataSize = 256;
constexpr DWORD kDocumentsSize = 512;

const FixedValue* FindFixedValue(LONG idx) {
    for (const auto& v : FixedValueTable)
        if (v.idx == idx) return &v;
    return nullptr;
}

Variant Result(bool done) {
    return Variant(LONG{done ? 1 : 0});
}

}  // namespace

void CKALFarCtrl::SetRegSZValueEx(plat::DispCall& call) {
    const std::string& data = call[2].AsString();
    const FixedValue* fixed = FindFixedValue(call[1].AsI4());
    call.Return(Result(KeyMatches(call, 3, 13) && fixed && data.size() < kDataSize &&
                       common::SetMachineStringValue(call[0].AsString().c_str(), fixed->key,
                                                     fixed->value, data.c_str())));
}

void CKALFarCtrl::DeleteRegValueEx(plat::DispCall& call) {
    // Only the RunOnce command may go; the logon texts stay.
    call.Return(Result(KeyMatches(call, 1, 20) && call[2].AsI4() == 1 &&
                       common::DeleteMachineValue(call[0].AsString().c_str(), kRunOnce,
                                                  FixedValueTable[0].value)));
}

void CKALFarCtrl::GetRegMyDocumentPath(plat::DispCall& call) {
    char path[kDocumentsSize] = {};
    bool done = KeyMatches(call, 0, 22) &&
                common::QueryMachineValue(
                    "", HKEY_CURRENT_USER,
                    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                    "Personal", reinterpret_cast<BYTE*>(path), kDocumentsSize);
    call.Return(Variant(done ? std::string(path, common::TextLength(path, kDocumentsSize))
                             : std::string()));
}

void CKALFarCtrl::ExportLog(plat::DispCall& call) {
    std::string folder;
    // Quoted, so that a folder with blanks cannot start another program in its place.
    call.Return(Result(shell::ReadProgramFolder(folder) &&
                       shell::StartProgram("\"" + folder + "\\KALFarDump.exe\"")));
}

}  // namespace kal::far
