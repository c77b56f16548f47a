#pragma once
// Keeps cores busy for a benchmark's run: processes that spin at the normal priority, on the
// cores the benchmark may use, until the object goes. Both sides of a comparison then meet the
// same load, as on a shared machine.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace bench {

class BusyCores
{
public:
    explicit BusyCores(int spinners)
    {
        for (int i = 0; i < spinners; ++i)
        {
            std::fflush(nullptr);
            const pid_t pid = fork();
            if (pid == 0)
            {
                volatile unsigned long n = 0;
                for (;;)
                    n = n + 1;
            }
            if (pid > 0)
                m_pids.push_back(pid);
        }
    }
    ~BusyCores()
    {
        for (const pid_t pid : m_pids)
            kill(pid, SIGKILL);
        for (const pid_t pid : m_pids)
            waitpid(pid, nullptr, 0);
    }
    BusyCores(const BusyCores&) = delete;
    BusyCores& operator=(const BusyCores&) = delete;
    int Count() const { return static_cast<int>(m_pids.size()); }

private:
    std::vector<pid_t> m_pids;
};

// The load averages over 1, 5 and 15 minutes, as the kernel gives them.
inline std::string LoadAverage()
{
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

} // namespace bench
