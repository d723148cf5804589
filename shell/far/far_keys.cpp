/*
 * Maps each keyed dispatch identifier of the control to a named setting with a fixed fallback key.
 * MethodKey looks an identifier up in that table, and KeyMatches compares a call's key argument
 * with the result through MatchAccessKey.
 */
#include "shell/far/far_keys.h"

#include <string_view>

#include "shell/common/access_contract.h"

namespace kal::far {
namespace {

// One keyed member: its dispatch identifier in the control's map, the setting name, and the
// default used with it.
struct KeySetting {
    win::DISPID id;
    const char* setting;
    std::string_view fallback;
};

// Identifiers 12, 14, 18, 19 and 21 have no row, so MethodKey gives them the empty text.
constexpr KeySetting kKeys[] = {
    {1, "KALFar.GetMachineName", "Kv7#rQ2m-Far-01-mkx3Cu9TDjUxXclC154w3MYVa7RJXF3"},
    {2, "KALFar.GetMachineCnt", "Kv7#rQ2m-Far-02-0sDlf1RznlqCI6E9bWTW2NZ0t99CkGK"},
    {3, "KALFar.SetRegConnectionName", "Kv7#rQ2m-Far-03-TvBVino12vDYWFtzeqd6cisVn8cIQik"},
    {4, "KALFar.SetRegSZValue", "Kv7#rQ2m-Far-04-4eOR99UFGaci36L2UXyrYmIOUV2JN82"},
    {5, "KALFar.DeleteRegValue", "Kv7#rQ2m-Far-05-LSPyz1dIGPBu4ga3YmrnLdObVW22E7U"},
    {6, "KALFar.GetRegConnectionName", "Kv7#rQ2m-Far-06-mwEXoyjGcpqO1CR5JajDqFDkRMbxrxW"},
    {7, "KALFar.GetRegSZValue", "Kv7#rQ2m-Far-07-gac3gFyUCjc2jgtmqPUEsPspSeDmosL"},
    {8, "KALFar.SetRegKey", "Kv7#rQ2m-Far-08-0bdLnAHYrrftFzm1MxQ7ylb1cH25vDU"},
    {9, "KALFar.DeleteRegKey", "Kv7#rQ2m-Far-09-gGuC8sKxo8MoeZhA84HtSkpVV9EGfCR"},
    {10, "KALFar.EnumRegKey", "Kv7#rQ2m-Far-10-vWaRMKoTYU9VF6NCJZRix1qItuJ887M"},
    {11, "KALFar.GetBannerString", "Kv7#rQ2m-Far-11-UCmWVGbhyy7QEE4zdACvQkl16iggk4I"},
    {13, "KALFar.SetRegSZValueEx", "Kv7#rQ2m-Far-12-a6xv4ZMy4WwNlRAZZJ0Yls0jpr186nj"},
    {15, "KALFar.GetKVOVersion", "Kv7#rQ2m-Far-13-AC0fhYEmZUZ6slHle4a4lmAB3M1Fs8f"},
    {16, "KALFar.RefreshInf", "Kv7#rQ2m-Far-14-YaXQD4KORdAUDuZABHB2jKudUbYkMOl"},
    {17, "KALFar.GetInstallPath", "Kv7#rQ2m-Far-15-8ce0IqmrD54OXIR9NzN95rfSU5pnj4G"},
    {20, "KALFar.DeleteRegValueEx", "Kv7#rQ2m-Far-16-FE0nxxbamZMhv5tSP0eOnkDWXlEAihY"},
    {22, "KALFar.GetRegMyDocumentPath", "Kv7#rQ2m-Far-17-GqLH4tvmH1G0ZkL8T5g7lkRVrfz3yhK"},
};

// Checked at compile time: every default must be exactly kAccessKeyLength characters, so a key of
// any other length fails the build.
constexpr bool AllKeysFit() {
    for (const auto& k : kKeys)
        if (k.fallback.size() != reach::kAccessKeyLength) return false;
    return true;
}
static_assert(AllKeysFit());

}  // namespace

std::string MethodKey(win::DISPID id) {
    for (const auto& k : kKeys)
        if (k.id == id) return reach::AccessKeySetting(k.setting, k.fallback.data());
    return {};
}

bool KeyMatches(plat::DispCall& call, std::size_t keyArgument, win::DISPID id) {
    std::string machine;
    // The machine name that MatchAccessKey fills in is discarded.
    return reach::MatchAccessKey(call[keyArgument].AsString(), MethodKey(id), machine);
}

}  // namespace kal::far
