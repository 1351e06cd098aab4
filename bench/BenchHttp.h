#pragma once
// A loopback HTTP peer of a benchmark's own: routes go on `Server`, then `Ouvir` serves them on a free
// port. The owner calls `Parar` in its destructor, before what its routes use is gone.
#include <httplib.h>

#include <chrono>
#include <thread>

struct TServidorHttpLocal {
    httplib::Server Server;
    std::thread Thread;
    int Port = 0;

    void Ouvir()
    {
        Port = Server.bind_to_any_port("127.0.0.1");
        Thread = std::thread([this] { Server.listen_after_bind(); });
        while (!Server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    void Parar()
    {
        if (!Thread.joinable()) return;
        Server.stop();
        Thread.join();
    }
};
