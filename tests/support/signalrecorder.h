#pragma once
// A receiver of the signal bus that notes the id of every signal it gets.
#include <vector>

#include "app/signalbus.h"

namespace testutil {

class SignalRecorder : public SignalReceiver
{
public:
    bool OnSignal(const int&, int id, const wxString&) override
    {
        ids.push_back(id);
        return true;
    }
    std::vector<int> ids;
};

} // namespace testutil
