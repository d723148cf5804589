/*
 * Carries out the parts that every provider request shares. Enumeration and retrieval both run a
 * class's reading with a walker: the enumeration walker builds and sends each offered item, and
 * the retrieval walker builds the first matching item and stops the reading. The path parser cuts
 * the class and key out of a working copy, the impersonation check refuses identification-only
 * clients, and the builder spawns an instance of the namespace's class definition and fills in its
 * properties.
 */
#include "hwlib/extras/request.h"

#include <cstring>
#include <string>

#include "platform/wmi/security.h"

namespace kal::extras {

using namespace win;

namespace {

// Entry k is the decimal text of k + 1, the same text PutIndex writes: k = 0 gives "1" and k = 31
// gives "32".
constexpr const char* kIndexKeys[32] = {
    "1",  "2",  "3",  "4",  "5",  "6",  "7",  "8",  "9",  "10", "11", "12", "13", "14", "15", "16",
    "17", "18", "19", "20", "21", "22", "23", "24", "25", "26", "27", "28", "29", "30", "31", "32"};

// Folds only ASCII a to z. For example, "abc" and "ABC" match, while "ab" and "abc" differ at the
// third character, where the terminator meets 'C'.
bool SameTextIgnoringCase(const char* a, const char* b) {
    for (;; ++a, ++b) {
        char x = *a >= 'a' && *a <= 'z' ? static_cast<char>(*a - 'a' + 'A') : *a;
        char y = *b >= 'a' && *b <= 'z' ? static_cast<char>(*b - 'a' + 'A') : *b;
        if (x != y) return false;
        if (x == '\0') return true;
    }
}

class EnumerationWalker final : public ItemWalker {
  public:
    explicit EnumerationWalker(IWbemObjectSink* sink) : sink_(sink) {}
    // The first failed build is kept and stops the reading; instances already sent stay sent.
    bool Item(int, BuildRef build) override {
        IWbemClassObject* instance = nullptr;
        HRESULT hr = build(&instance);
        if (FAILED(hr)) {
            failure_ = hr;
            return false;
        }
        sink_->Indicate(1, &instance);
        instance->Release();
        return true;
    }
    HRESULT Failure() const { return failure_; }

  private:
    IWbemObjectSink* sink_;
    HRESULT failure_ = S_OK;
};

class RetrievalWalker final : public ItemWalker {
  public:
    RetrievalWalker(bool keyed, const char* key, IWbemClassObject** out)
        : keyed_(keyed), key_(key), out_(out) {}
    // Without a key every item matches, so the first one offered is taken. With a key, items past
    // 32 or with another key are passed over, so key "3" picks k = 2. Any build ends the walk.
    bool Item(int k, BuildRef build) override {
        if (keyed_) {
            const char* itemKey = IndexKey(k);
            if (!itemKey || !SameTextIgnoringCase(itemKey, key_)) return true;
        }
        result_ = build(out_);
        return false;
    }
    HRESULT Result() const { return result_; }

  private:
    bool keyed_;
    const char* key_;
    IWbemClassObject** out_;
    HRESULT result_ = WBEM_E_NOT_FOUND;
};

}  // namespace

const char* IndexKey(int k) {
    return k >= 0 && k < 32 ? kIndexKeys[k] : nullptr;
}

HRESULT EnumerateInstances(const ServedClass& cls, const Request& request, IWbemObjectSink* sink) {
    EnumerationWalker walker(sink);
    ReadOutcome outcome = cls.read(request, walker);
    if (outcome == ReadOutcome::Failed) return WBEM_E_FAILED;
    // Failed returns before the sink hears anything, and NoInstance counts as success; Done
    // reports the walker's first build failure, or success.
    HRESULT status = outcome == ReadOutcome::Done ? walker.Failure() : WBEM_S_NO_ERROR;
    sink->SetStatus(WBEM_STATUS_COMPLETE, status, nullptr, nullptr);
    return status;
}

HRESULT RetrieveInstance(const ServedClass& cls, const Request& request, const char* key,
                         IWbemClassObject** out) {
    *out = nullptr;
    RetrievalWalker walker(cls.keyedRetrieval, key, out);
    // Anything but Done counts as not found, even when the walker has already built an instance
    // into *out.
    if (cls.read(request, walker) != ReadOutcome::Done) return WBEM_E_NOT_FOUND;
    return walker.Result();
}

bool ParseObjectPath(const char* path, ParsedPath& out) {
    out.className = out.key = nullptr;
    if (!path) return false;
    std::size_t length = std::strlen(path);
    // A longer path would not fit the working copy; it names no instance of ours.
    if (length == 0 || length >= kObjectPathRoom) return false;
    std::memcpy(out.buffer, path, length + 1);
    int quotes = 0;
    // Full stops before the first quote and inside the key become terminators: `Cls.Key="a.b"`
    // gives class "Cls" and key "a".
    for (char* c = out.buffer; *c; ++c) {
        if (*c == '"') {
            if (++quotes == 1) {
                out.key = c + 1;
            } else {
                *c = '\0';
                break;
            }
        } else if (*c == '.') {
            *c = '\0';
        }
    }
    if (quotes < 2) return false;
    out.className = out.buffer;
    return true;
}

int GetImpersonationLevel() {
    HANDLE token = nullptr;
    if (!OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token)) {
        LONG error = static_cast<LONG>(GetLastError());
        // Only the two no-token errors give 4; any other failure to open the token counts as 1,
        // the lowest level.
        return error == ERROR_NO_IMPERSONATION_TOKEN || error == ERROR_NO_TOKEN ? 4 : 1;
    }
    std::int32_t level = -1;
    DWORD got = 0;
    BOOL read = GetTokenInformation(token, TokenImpersonationLevel, &level, 4, &got);
    CloseHandle(token);
    if (!read) return 1;
    // The token's level runs from 0 (anonymous) to 3 (delegation), so identification, 1, becomes
    // 2; any value out of range becomes 1.
    return level >= SecurityAnonymous && level <= SecurityDelegation ? level + 1 : 1;
}

ClientImpersonation::~ClientImpersonation() {
    if (impersonating_) CoRevertToSelf();
}

bool ClientImpersonation::Begin() {
    if (FAILED(CoImpersonateClient())) return false;
    impersonating_ = true;
    // Level 2 is identification only: the thread reverts at once and the request is refused.
    if (GetImpersonationLevel() == 2) {
        CoRevertToSelf();
        impersonating_ = false;
        return false;
    }
    return true;
}

InstanceBuilder::InstanceBuilder(const Request& request, IWbemClassObject** out) : out_(out) {
    *out_ = nullptr;
    IWbemClassObject* classObject = nullptr;
    HRESULT read =
        request.nspace->GetObject(request.className, 0, request.ctx, &classObject, nullptr);
    // Any result other than S_OK, or a missing object, means the class definition could not be
    // read.
    if (read != S_OK || !classObject) {
        if (classObject) classObject->Release();
        result_ = WBEM_E_FAILED;
        return;
    }
    result_ = classObject->SpawnInstance(0, out_);
    classObject->Release();
    spawned_ = SUCCEEDED(result_) && *out_;
    if (!spawned_) {
        if (*out_) (*out_)->Release();
        *out_ = nullptr;
        if (SUCCEEDED(result_)) result_ = WBEM_E_FAILED;
    }
}

void InstanceBuilder::Put(const char* name, Variant value) {
    // After a failed construction every put is skipped, so the construction's failure remains the
    // result.
    if (!spawned_) return;
    result_ = (*out_)->Put(name, 0, &value, 0);
}

void InstanceBuilder::PutText(const char* name, std::string_view ansi) {
    Put(name, Variant(ansi));
}

void InstanceBuilder::PutTextIfNotEmpty(const char* name, std::string_view ansi) {
    if (!ansi.empty()) PutText(name, ansi);
}

void InstanceBuilder::PutLong(const char* name, std::int32_t value) {
    Put(name, Variant(static_cast<LONG>(value)));
}

void InstanceBuilder::PutByte(const char* name, std::uint8_t value) {
    Put(name, Variant(static_cast<BYTE>(value)));
}

void InstanceBuilder::PutIndex(int k) {
    PutText("Index", std::to_string(k + 1));
}

HRESULT InstanceBuilder::Result() {
    if (spawned_ && FAILED(result_)) {
        (*out_)->Release();
        *out_ = nullptr;
        spawned_ = false;
    }
    return result_;
}

}  // namespace kal::extras
