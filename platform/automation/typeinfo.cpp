/*
 * Builds the type information for a dispatch map. Each map entry becomes one described function
 * for every call kind it accepts, and the resulting list is owned by a DispatchTypeInfo handed out
 * through ITypeInfo. Function descriptions point into that object, so they stay valid only while
 * it lives. Type attributes are allocated on each request and freed by ReleaseTypeAttr.
 */
#include <memory>
#include <vector>

#include "platform/automation/dispatch.h"

namespace plat::detail {
namespace {

using namespace win;

struct Function {
    FUNCDESC desc;
    std::vector<ELEMDESC> params;
    std::string name;
};

class DispatchTypeInfo final : public ComObject<ITypeInfo> {
  public:
    // The parameter pointers are set only after the functions reach their final vector, which is
    // not resized afterwards, so each pointer stays on its own params data. An empty list gets a
    // null pointer.
    explicit DispatchTypeInfo(std::vector<Function> functions) : functions_(std::move(functions)) {
        for (auto& f : functions_) {
            f.desc.lprgelemdescParam = f.params.empty() ? nullptr : f.params.data();
        }
    }

    // Only the function count is filled in, and the other fields keep their defaults, so typekind
    // reads TKIND_DISPATCH. The caller must pass the result to ReleaseTypeAttr, which deletes it.
    HRESULT GetTypeAttr(TYPEATTR** attr) override {
        if (!attr) return E_POINTER;
        auto* made = new TYPEATTR;
        made->cFuncs = static_cast<WORD>(functions_.size());
        *attr = made;
        return S_OK;
    }
    // The returned description is the stored one rather than a copy, which is why ReleaseFuncDesc
    // frees nothing.
    HRESULT GetFuncDesc(UINT index, FUNCDESC** desc) override {
        if (!desc) return E_POINTER;
        *desc = nullptr;
        if (index >= functions_.size()) return TYPE_E_ELEMENTNOTFOUND;
        *desc = &functions_[index].desc;
        return S_OK;
    }
    // The first function with the identifier answers, so a property's get and put share one name.
    // With maxNames of 0, a known member still succeeds with a count of 0.
    HRESULT GetNames(MEMBERID id, std::string* names, UINT maxNames, UINT* count) override {
        if (!count || (maxNames > 0 && !names)) return E_POINTER;
        *count = 0;
        for (const auto& f : functions_) {
            if (f.desc.memid != id) continue;
            if (maxNames > 0) {
                names[0] = f.name;
                *count = 1;
            }
            return S_OK;
        }
        return TYPE_E_ELEMENTNOTFOUND;
    }
    void ReleaseTypeAttr(TYPEATTR* attr) override { delete attr; }
    // The descriptions live as long as the type information itself.
    void ReleaseFuncDesc(FUNCDESC*) override {}

  private:
    std::vector<Function> functions_;
};

// A get has no parameters and returns the first declared type, or VT_VARIANT when none is
// declared. A method returns VT_VARIANT and a put returns VT_EMPTY, and both take every declared
// type as a parameter. For Count, declared {VT_I2}, the get returns VT_I2 and the put takes one
// VT_I2.
Function Describe(const DispEntryView& entry, INVOKEKIND kind) {
    Function f;
    f.name = entry.name;
    f.desc.memid = entry.id;
    f.desc.invkind = kind;
    const std::vector<VARTYPE>& types = *entry.params;
    // A property lists the type of its value: the get returns it, the put takes it.
    if (kind == INVOKE_PROPERTYGET) {
        f.desc.elemdescFunc.tdesc.vt = types.empty() ? VT_VARIANT : types.front();
    } else {
        for (VARTYPE type : types) f.params.push_back({{type}});
        f.desc.elemdescFunc.tdesc.vt = kind == INVOKE_FUNC ? VT_VARIANT : VT_EMPTY;
    }
    f.desc.cParams = static_cast<SHORT>(f.params.size());
    return f;
}

}  // namespace

// Only index 0 exists. Each entry adds its method, get and put descriptions in that order, keeping
// map order overall.
HRESULT DispTypeInfo(const DispEntryView* entries, std::size_t n, UINT index, ITypeInfo** info) {
    if (!info) return E_POINTER;
    *info = nullptr;
    if (index != 0) return DISP_E_BADINDEX;
    std::vector<Function> functions;
    for (std::size_t i = 0; i < n; ++i) {
        if (entries[i].flags & DISPATCH_METHOD)
            functions.push_back(Describe(entries[i], INVOKE_FUNC));
        if (entries[i].flags & DISPATCH_PROPERTYGET) {
            functions.push_back(Describe(entries[i], INVOKE_PROPERTYGET));
        }
        if (entries[i].flags & DISPATCH_PROPERTYPUT) {
            functions.push_back(Describe(entries[i], INVOKE_PROPERTYPUT));
        }
    }
    auto* made = new DispatchTypeInfo(std::move(functions));
    made->AddRef();
    *info = made;
    return S_OK;
}

}  // namespace plat::detail
