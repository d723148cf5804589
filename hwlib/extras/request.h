// What every request of the option-device provider shares: the client's impersonation, the
// object path, the walk over a class's items and the building of one instance on the
// namespace's class definition.
#pragma once

#include <cstdint>
#include <string_view>
#include <type_traits>

#include "platform/wmi/wbemcli.h"

namespace kal::extras {

// One request of the provider: the namespace it serves, the class asked for and the client's
// context, passed on to the namespace when a class definition is read.
struct Request {
    win::IWbemServices* nspace = nullptr;
    const char* className = nullptr;
    win::IWbemContext* ctx = nullptr;
    bool retrieval = false;  // GetObjectAsync rather than an enumeration
};

// A callable that builds one item's instance into `out`, without taking it from the heap.
class BuildRef {
  public:
    template <class F>
    requires std::is_invocable_r_v<win::HRESULT, F&, win::IWbemClassObject**> BuildRef(F& f)
        : object_(&f),
          call_([](void* o, win::IWbemClassObject** out) { return (*static_cast<F*>(o))(out); }) {}
    win::HRESULT operator()(win::IWbemClassObject** out) const { return call_(object_, out); }

  private:
    void* object_;
    win::HRESULT (*call_)(void*, win::IWbemClassObject**);
};

// A class reading offers its items in order, item k with a way to build it; the request
// decides which to build. Item returns false when the request is over and the reading stops.
class ItemWalker {
  public:
    virtual bool Item(int k, BuildRef build) = 0;

  protected:
    ~ItemWalker() = default;
};

// How a reading ended before or after its items.
enum class ReadOutcome {
    Done,        // every item was offered (maybe none)
    NoInstance,  // nothing to read: the request ends without instances and without error
    Failed,      // enumeration answers WBEM_E_FAILED without a sink call; retrieval fails
};

using ReadFn = ReadOutcome (*)(const Request& request, ItemWalker& items);

// A served class: its name, whether a retrieval picks the item by its key (else any key gives
// the one instance) and its reading.
struct ServedClass {
    const char* name;
    bool keyedRetrieval;
    ReadFn read;
};

// The key of item k in a retrieval: "1" to "32"; null beyond.
const char* IndexKey(int k);

// Runs the enumeration of one class after the provider's checks: each item is built, sent and
// released in turn; the status goes to the sink, and is the result.
win::HRESULT EnumerateInstances(const ServedClass& cls, const Request& request,
                                win::IWbemObjectSink* sink);
// Builds the item whose key matches (any item's key for a class that has one instance) into
// *out. S_OK, or the failure: WBEM_E_NOT_FOUND when no item matches, a builder's result.
win::HRESULT RetrieveInstance(const ServedClass& cls, const Request& request, const char* key,
                              win::IWbemClassObject** out);

// Room of the working copy of an object path, its terminator included.
inline constexpr std::size_t kObjectPathRoom = 262;

// An object path cut into its class name and key, as `GetInstanceByPath` reads it: the class
// before the first full stop, the key between the first two double quotes (cut at a full
// stop). The texts point into `buffer`.
struct ParsedPath {
    char buffer[kObjectPathRoom];
    const char* className = nullptr;
    const char* key = nullptr;
};
// False for an empty path, one with fewer than two double quotes, or one that does not fit the
// buffer.
bool ParseObjectPath(const char* path, ParsedPath& out);

// 1 to 4: anonymous, identification, impersonation, delegation; 4 when the thread is not
// impersonating.
int GetImpersonationLevel();

// The client's identity for the length of one request. The thread reverts to itself when the
// object goes, whatever way the request ends.
class ClientImpersonation {
  public:
    ClientImpersonation() = default;
    ~ClientImpersonation();
    ClientImpersonation(const ClientImpersonation&) = delete;
    ClientImpersonation& operator=(const ClientImpersonation&) = delete;

    // False when the request must be refused: the client cannot be impersonated, or allows
    // only its identification, and the request would otherwise run with the service's rights.
    bool Begin();

  private:
    bool impersonating_ = false;
};

// The steps every class builder shares: the class definition from the namespace, a new
// instance of it, and the properties put in order. The result is that of the last put.
class InstanceBuilder {
  public:
    InstanceBuilder(const Request& request, win::IWbemClassObject** out);

    void PutText(const char* name, std::string_view ansi);
    void PutTextIfNotEmpty(const char* name, std::string_view ansi);
    void PutLong(const char* name, std::int32_t value);
    void PutByte(const char* name, std::uint8_t value);
    // The instance's Index: the decimal text of k + 1.
    void PutIndex(int k);

    // WBEM_E_FAILED when the class could not be read, the spawn's failure, else the last put's
    // result. On failure *out holds no instance.
    win::HRESULT Result();

  private:
    void Put(const char* name, win::Variant value);

    win::IWbemClassObject** out_;
    win::HRESULT result_ = win::S_OK;
    bool spawned_ = false;
};

}  // namespace kal::extras
