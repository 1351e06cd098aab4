#pragma once
// A service on 127.0.0.1 that takes every connection and, once silent, answers none of them, as one
// whose answers a firewall drops: the client waits until its own limit. Before that it answers each
// request with a fixed reply. The connections it holds stay open until it is destroyed.
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class SilentPeer {
public:
    // reply: the raw HTTP answer given while not silent; empty: silent from the start.
    explicit SilentPeer(std::string reply = {});
    ~SilentPeer();
    SilentPeer(const SilentPeer &) = delete;
    SilentPeer &operator=(const SilentPeer &) = delete;

    std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(FPort); }
    // Asked, on the peer's thread, as each connection arrives: once true, that connection and every
    // later one is held unanswered.
    void SilentWhen(std::function<bool()> when);
    // A held connection that the client still keeps open `ms` after it arrived gets the reply then,
    // as from a service that answers late; 0: held until the peer is destroyed, the default.
    void AnswerHeldAfter(int ms) { FAnswerHeldAfterMs = ms; }
    // Requests answered, late ones included.
    int Answered() const { return FAnswered; }
    // Connections held unanswered so far.
    int Held() const { return FHeld; }
    // Held connections the client has closed.
    int Abandoned() const { return FAbandoned; }

private:
    void Serve();
    void Answer(int c);

    int FSocket = -1;
    int FPort = 0;
    std::string FReply;
    std::mutex FMutex;
    std::function<bool()> FWhen;
    bool FSilent = false;
    std::atomic<bool> FStop{false};
    std::atomic<int> FAnswered{0}, FHeld{0}, FAbandoned{0};
    std::atomic<int> FAnswerHeldAfterMs{0};
    struct THeld {
        int Socket;
        std::chrono::steady_clock::time_point Since;
    };
    std::vector<THeld> FHeldSockets;
    std::thread FThread;
};
