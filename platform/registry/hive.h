// One root key of one machine, held in memory and backed by its regedit export file.
// Internal to the registry facility.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/file_stamp.h"
#include "platform/base/winpath.h"
#include "platform/registry/registry.h"

namespace plat::registry {

// A hive file's text, kept while keys whose values were not asked for yet point into it.
struct HiveText {
    std::string source;   // the file, for messages
    std::string text;     // UTF-8
    bool unicode = true;  // regedit 5.00 (text types as UTF-16 bytes), not REGEDIT4
};

struct Key {
    Key() = default;
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    // Frees the subtree without recursion: a deep chain must not exhaust the stack.
    ~Key();

    std::string name;  // as first spelt
    std::map<std::string, std::unique_ptr<Key>, win::LessNoCase> subkeys;

    // The values in creation order. Those of a hive file are converted at the first look, since
    // a process asks for a few keys of hundreds (their lines were checked at load).
    std::vector<Value>& Values();
    const std::vector<Value>& Values() const;
    Value* FindValue(std::string_view n);
    // A value set again keeps its place: values enumerate in creation order.
    void SetValue(Value value);
    bool RemoveValue(std::string_view n);
    Key* Child(std::string_view n) const;
    Key* Descend(const std::vector<std::string>& path, std::size_t count);
    Key& Ensure(const std::vector<std::string>& path, bool* created = nullptr);
    // The subkey `n`, made when missing (then *created is set).
    Key& EnsureChild(std::string_view n, bool* created = nullptr);

    // Value lines of `text` (from physical line `afterLine` + 1) to be read at the first look.
    void AddValueLines(std::shared_ptr<const HiveText> text, std::string_view lines,
                       std::size_t afterLine);

  private:
    void ReadPending() const;

    mutable std::vector<Value> values_;
    mutable std::shared_ptr<const HiveText> pendingText_;
    mutable std::string_view pendingLines_;
    mutable std::size_t pendingAfterLine_ = 0;
};

// Windows' limits: a key name of 255 characters, a key path of 32,767, 512 levels of keys and
// a value name of 16,383 characters. What cannot be stored says why; nullptr when it can.
const char* KeyPathFault(const std::vector<std::string>& path);
const char* ValueNameFault(std::string_view name);

// What a .reg text asks: a key created (and its values set or deleted), or a key tree deleted.
struct RegOp {
    Root root;
    std::vector<std::string> path;
    bool deleteKey = false;
    struct Change {
        std::string name;
        bool remove = false;
        Value value;
    };
    std::vector<Change> changes;
};

// Parses regedit text into operations; throws LoadError naming `sourceName` and the line.
std::vector<RegOp> ParseRegText(std::string_view text, const std::string& sourceName);
// The key tree of a hive file of `root`: its keys at once, each key's values converted at their
// first look. Throws LoadError for a malformed line of any kind, a value outside a key, a key of
// another root or a deletion.
std::unique_ptr<Key> LoadHive(std::string fileText, const std::string& sourceName, Root root);
// The regedit 5.00 text of `key` and its subtree; `fullPath` is its name with the root's.
void WriteRegText(const Key& key, const std::string& fullPath, std::string& out);
// The text of a whole root: its own values, when it has any, then its subkeys.
void WriteRootText(const Key& top, Root root, std::string& out);
const char* RootName(Root root);

class Hive {
  public:
    // The hive of one root of one machine, shared in the process.
    static std::shared_ptr<Hive> Of(const Machine& machine, Root root);

    // Runs `fn` on the current contents. Returns ERROR_BADDB when the file is malformed.
    win::LONG Read(const std::function<win::LONG(Key& root)>& fn);
    // Runs `fn` under the machine's registry lock on the freshest contents; when it returns
    // ERROR_SUCCESS and reports a change, the hive is saved atomically before the lock goes.
    win::LONG Write(const std::function<win::LONG(Key& root, bool& changed)>& fn);

  private:
    Hive(std::filesystem::path file, Root root);
    win::LONG RefreshLocked();
    win::LONG SaveLocked();

    std::filesystem::path file_;
    Root root_;
    std::mutex mutex_;
    std::unique_ptr<Key> top_;
    FileStamp stamp_;  // of the file as last loaded or saved
    bool loaded_ = false;
    std::string error_;
};

}  // namespace plat::registry
