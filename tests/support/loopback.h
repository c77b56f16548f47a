#pragma once
// A listening TCP socket on 127.0.0.1 at a port the system picks, for tests' own servers.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testutil {

// The socket (socket(2)'s type flags such as SOCK_NONBLOCK added) and its port; -1 and port 0
// when it cannot be made.
inline int ListenOnLoopback(int& port, int backlog, int typeFlags = 0)
{
    port = 0;
    const int fd = socket(AF_INET, SOCK_STREAM | typeFlags, 0);
    if (fd < 0)
        return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, backlog) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    {
        close(fd);
        return -1;
    }
    port = ntohs(address.sin_port);
    return fd;
}

} // namespace testutil
