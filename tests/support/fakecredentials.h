#pragma once
// A password store in memory that puts itself in place of the system's for its lifetime; it
// can refuse writes of some targets or be unreadable altogether.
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
        if (unavailable || refused.count(target))
            return false;
        secrets[target] = secret;
        return true;
    }

    std::map<std::string, std::string> secrets;
    std::set<std::string> refused;
    bool unavailable = false;
    int calls = 0; // reads and writes: each would be a round trip to a real store
};

} // namespace testutil
