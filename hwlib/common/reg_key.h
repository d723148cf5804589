// An open registry key that is closed on every way out of a search.
#pragma once

#include <optional>
#include <string>

#include "platform/registry/registry.h"

namespace kal::common {

class RegKey {
  public:
    RegKey() = default;
    ~RegKey() { Close(); }
    RegKey(const RegKey&) = delete;
    RegKey& operator=(const RegKey&) = delete;

    bool Open(win::HKEY parent, const std::string& path, win::REGSAM sam) {
        Close();
        open_ = win::RegOpenKeyEx(parent, path.c_str(), 0, sam, &key_) == win::ERROR_SUCCESS;
        return open_;
    }
    void Close() {
        if (open_) win::RegCloseKey(key_);
        open_ = false;
    }
    // The name of the sub-key at `index` (names of up to 255 characters).
    bool SubKey(win::DWORD index, std::string& name) const {
        char buffer[256];
        win::DWORD room = sizeof buffer;
        if (win::RegEnumKeyEx(key_, index, buffer, &room, nullptr, nullptr, nullptr, nullptr) !=
            win::ERROR_SUCCESS)
            return false;
        name.assign(buffer, room);
        return true;
    }
    // A text value read into a buffer of `room` bytes: none when it is missing or longer.
    std::optional<std::string> Text(const char* name, win::DWORD room) const {
        std::string buffer(room, '\0');
        win::DWORD size = room;
        if (win::RegQueryValueEx(key_, name, nullptr, nullptr,
                                 reinterpret_cast<win::BYTE*>(buffer.data()),
                                 &size) != win::ERROR_SUCCESS)
            return std::nullopt;
        buffer.resize(size);
        if (auto end = buffer.find('\0'); end != std::string::npos) buffer.resize(end);
        return buffer;
    }
    std::optional<win::DWORD> Dword(const char* name) const {
        win::DWORD value = 0;
        win::DWORD size = sizeof value;
        if (win::RegQueryValueEx(key_, name, nullptr, nullptr, reinterpret_cast<win::BYTE*>(&value),
                                 &size) != win::ERROR_SUCCESS ||
            size != sizeof value)
            return std::nullopt;
        return value;
    }
    win::HKEY Handle() const { return key_; }

  private:
    win::HKEY key_ = nullptr;
    bool open_ = false;
};

}  // namespace kal::common
