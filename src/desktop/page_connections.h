// The local page server's sockets: the listening socket on 127.0.0.1 and the connections it accepts, each
// with its deadlines, all served by one thread that never blocks on a client.
#pragma once

#include <thread>

namespace optiloom {

class PageRoutes;

class PageConnections {
public:
    // Binds a free port of 127.0.0.1 and starts serving routes; throws Error when no port can be bound.
    explicit PageConnections(PageRoutes& routes);
    // Closes every socket at once, whatever its clients do, and ends the thread.
    ~PageConnections();
    PageConnections(const PageConnections&) = delete;
    PageConnections& operator=(const PageConnections&) = delete;

    int port() const { return m_port; }

private:
    void run();

    PageRoutes& m_routes;
    int m_listening = -1;
    // Written to stop the thread.
    int m_wake[2] = {-1, -1};
    int m_port = 0;
    std::thread m_thread;
};

} // namespace optiloom
