// A machine's WMI repository: one MOF file per namespace in the machine folder's wmi/, read
// once and read again only when the file changed; writes go back into the file in place.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/machine/machine.h"
#include "platform/wmi/cim.h"
#include "platform/wmi/mof.h"

namespace plat::wmi {

// "root\cimv2", "ROOT/CIMV2", "\\.\root\cimv2" -> "root\cimv2" (the machine part dropped,
// the letter case kept).
std::string NamespaceName(std::string_view path);
// The file of a namespace: wmi/root_cimv2.mof for "root\cimv2".
std::string NamespaceFileName(std::string_view ns);

// One namespace as its file declared it. Immutable: a change of the file makes a new one.
class NamespaceData {
  public:
    const std::string& Name() const { return name_; }
    const fs::path& File() const { return file_; }

    ClassPtr FindClass(std::string_view name) const;
    const std::vector<ClassPtr>& Classes() const { return classes_; }
    // The instances declared for exactly this class, in file order.
    const std::vector<InstancePtr>& OwnInstances(std::string_view cls) const;
    // The first instance declared for exactly the class `cls` that has the keys of `probe`
    // (KeysMatch), found through the class's key index; null when there is none.
    InstancePtr FindInstance(std::string_view cls, const Instance& probe) const;
    // The class and every class derived from it, in declaration order (the class first).
    std::vector<ClassPtr> ClassAndSubclasses(std::string_view cls) const;
    // The alias targets of `instance of X as $A` blocks: alias -> relative path.
    const std::map<std::string, std::string>& Aliases() const { return aliases_; }

    // Loads `file` (throws LoadError); `ns` is the namespace the file serves.
    static std::shared_ptr<const NamespaceData> Load(const fs::path& file, std::string_view ns,
                                                     const fs::path& smbiosFile);

  private:
    struct ClassEntry {
        ClassPtr cls;
        std::vector<InstancePtr> instances;
        std::vector<std::size_t> children;
        // Instances by KeyText, in file order; those whose keys have no KeyText apart.
        std::unordered_map<std::string, std::vector<std::size_t>> byKey;
        std::vector<std::size_t> unkeyed;
    };
    std::string name_;
    fs::path file_;
    std::vector<ClassPtr> classes_;
    std::vector<ClassEntry> entries_;
    std::map<std::string, std::size_t> index_;  // upper-case name -> entry
    std::map<std::string, std::string> aliases_;
};

using NamespacePtr = std::shared_ptr<const NamespaceData>;

// The namespace `ns` of `machine`, from the cache when its files have not changed. Null when
// the machine has no such namespace; throws LoadError for a malformed file.
NamespacePtr OpenNamespace(const Machine& machine, std::string_view ns);

// Replaces the instance whose key matches `instance` (or adds it at the end of the file),
// under the namespace file's lock, and saves the file atomically. WBEM codes on failure.
win::HRESULT SaveInstance(const Machine& machine, std::string_view ns, const Instance& instance);
// Removes a class, the classes derived from it and their instances from the file.
win::HRESULT RemoveClass(const Machine& machine, std::string_view ns, std::string_view cls);

}  // namespace plat::wmi
