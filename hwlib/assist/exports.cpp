#include "hwlib/assist/kal_assist.h"

#include "hwlib/assist/machine_type.h"
#include "hwlib/common/reg_value.h"

std::int32_t GetRegValue(win::HKEY root, const char* subKey, const char* valueName,
                         win::DWORD* type, win::BYTE* data, win::DWORD* size) {
    return kal::common::GetRegValue(root, subKey, valueName, type, data, size);
}

std::int32_t SetRegValue(win::HKEY root, const char* subKey, const char* valueName, win::DWORD type,
                         const win::BYTE* data, win::DWORD size) {
    return kal::common::SetRegValue(root, subKey, valueName, type, data, size);
}

std::int32_t DelRegValue(win::HKEY root, const char* subKey, const char* valueName) {
    return kal::common::DelRegValue(root, subKey, valueName);
}

std::int32_t IsNotebook() {
    return kal::assist::IsNotebook();
}
std::int32_t GetMachineType() {
    return kal::assist::GetMachineType();
}
std::int32_t GetACPIOEMID() {
    return kal::assist::GetACPIOEMID();
}
std::int32_t GetSupportNO() {
    return kal::assist::GetSupportNO();
}
std::int32_t GetMachineTypeFromReg() {
    return kal::assist::GetMachineTypeFromReg();
}
