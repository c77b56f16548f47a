#pragma once
// A password store in memory that puts itself in place of the system's for its lifetime; it
// can refuse writes of some targets or be unreadable altogether.
#include <atomic>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "platform/credentials.h"

namespace testutil {

class FakeCredentialStore : public platform::CredentialStore
{
public:
    FakeCredentialStore() { platform::SetCredentialStore(this); }
    ~FakeCredentialStore() override { platform::SetCredentialStore(nullptr); }

    platform::CredentialRead Read(const std::string& target, std::string& secret) override
    {
        ++calls;
        if (unavailable)
            return platform::CredentialRead::Unavailable;
        auto it = secrets.find(target);
        if (it == secrets.end())
            return platform::CredentialRead::NotFound;
        secret = it->second;
        return platform::CredentialRead::Found;
    }
    bool Write(const std::string& target, const std::string& secret) override
    {
        ++calls;
        ++writes;
        if (beforeWrite)
            beforeWrite(); // where a real store would put up its prompt
        if (unavailable || refused.count(target))
            return false;
        secrets[target] = secret;
        return true;
    }
    platform::CredentialStoreState GetState(std::string*) override { return state; }

    std::map<std::string, std::string> secrets;
    std::set<std::string> refused;
    bool unavailable = false;
    platform::CredentialStoreState state = platform::CredentialStoreState::Ready;
    std::function<void()> beforeWrite; // on the caller's thread
    std::atomic<int> calls{0};         // reads and writes: each would be a round trip to a real store
    std::atomic<int> writes{0};
};

} // namespace testutil
