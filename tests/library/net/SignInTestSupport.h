#pragma once

// What the browser sign-in tests share: a job context whose waits really
// wait on signals (in 50 ms steps, seeing the stop request), recording its
// status lines and error text; and a stand-in for the browser that keeps
// the address it was given and answers with a redirect through the
// URL-scheme handler, as the desktop's get-URL event would; a token or API
// endpoint that answers from a list; and readers of the stored sign-in.

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "library/core/LProcess.h"
#include "library/core/LSettings.h"
#include "library/core/LThread.h"
#include "library/net/LURISchemeHandler.h"
#include "platform/files/PDesktop.h"
#include "tests/library/net/NetTestSupport.h"

namespace signintest {

class SignInProcess : public LProcessInterface {
public:
    bool IsToStop() override
    {
        const long long at = stopAtMs.load();
        return stop.load() || (at >= 0 && nettest::NowMs() >= at);
    }
    int ProcessWait(unsigned ms) override
    {
        const long long end = nettest::NowMs() + ms;
        while (nettest::NowMs() < end) {
            if (IsToStop())
                return LProcessWaitStopRequested;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return LProcessWaitSignaled;
    }
    int ProcessWaitSignal(LSignalObjectRef signal, unsigned ms) override
    {
        const long long end = ms == kLProcessWaitForever ? -1 : nettest::NowMs() + ms;
        for (;;) {
            if (signal.WaitSignal(50))
                return LProcessWaitSignaled;
            if (IsToStop())
                return LProcessWaitStopRequested;
            if (end >= 0 && nettest::NowMs() >= end)
                return LProcessWaitTimedOut;
        }
    }
    int ProcessWaitSignalObjectGroup(LSignalObjectGroup&, unsigned) override { return LProcessWaitTimedOut; }
    void SetError(const char* text) override { error = text ? text : ""; }
    void SetStatus(const char* text, int line) override
    {
        if (line == 0)
            status.push_back(text ? text : "");
    }
    void StopIn(long long ms) { stopAtMs = nettest::NowMs() + ms; }

    std::atomic<bool> stop{false};
    std::atomic<long long> stopAtMs{-1};
    std::string error;
    std::vector<std::string> status;
};

// Replaces the desktop's opener for its lifetime. With a redirect set, each
// opened address is answered from another thread after a short delay.
class BrowserStandIn {
public:
    BrowserStandIn() { PDesktopSetLauncher(&BrowserStandIn::Launch, this); }
    ~BrowserStandIn()
    {
        PDesktopSetLauncher(nullptr, nullptr);
        for (std::thread& t : m_threads)
            t.join();
    }
    void Answer(const std::string& redirect)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_redirect = redirect;
    }
    std::vector<std::string> Opened()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_opened;
    }

private:
    static bool Launch(const char* const* argv, void* context)
    {
        BrowserStandIn* self = static_cast<BrowserStandIn*>(context);
        std::lock_guard<std::mutex> guard(self->m_lock);
        self->m_opened.push_back(argv[1] ? argv[1] : "");
        if (!self->m_redirect.empty()) {
            const std::string redirect = self->m_redirect;
            self->m_threads.emplace_back([redirect] {
                std::this_thread::sleep_for(std::chrono::milliseconds(30));
                LURISchemeHandler::instance->Invoke(redirect.c_str());
            });
        }
        return true;
    }

    std::mutex m_lock;
    std::string m_redirect;
    std::vector<std::string> m_opened;
    std::vector<std::thread> m_threads;
};

// Keeps each request and answers with the next text (the last one again
// once they run out).
class AnsweringServer {
public:
    explicit AnsweringServer(std::vector<std::string> answers)
        : m_state(std::make_shared<State>(std::move(answers))), m_server([state = m_state](int fd, int index) {
              const std::string request = nettest::ReadRequest(fd);
              std::lock_guard<std::mutex> guard(state->lock);
              state->requests.push_back(request);
              const size_t at = static_cast<size_t>(index) < state->answers.size() ? index : state->answers.size() - 1;
              nettest::SendAll(fd, state->answers[at]);
          })
    {
    }
    int Port() const { return m_server.Port(); }
    std::string Address() const { return "http://127.0.0.1:" + std::to_string(m_server.Port()); }
    std::vector<std::string> Requests()
    {
        std::lock_guard<std::mutex> guard(m_state->lock);
        return m_state->requests;
    }

private:
    struct State {
        explicit State(std::vector<std::string> texts) : answers(std::move(texts)) {}
        const std::vector<std::string> answers;
        std::mutex lock;
        std::vector<std::string> requests;
    };
    std::shared_ptr<State> m_state;
    nettest::ScriptedServer m_server;
};

inline std::string Json(const std::string& body, int status = 200)
{
    return "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Type: application/json\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
}

inline std::string Body(const std::string& request)
{
    const size_t at = request.find("\r\n\r\n");
    return at == std::string::npos ? "" : request.substr(at + 4);
}

inline std::string StoredSecret(const char* section, const char* name)
{
    LStringLongTemplate<char> out;
    LUserSettingGetPassword(section, name, "", out);
    return out.GetString();
}

inline std::string StoredString(const char* section, const char* name)
{
    LStringLongTemplate<char> out;
    LUserSettingGetString(section, name, "", out);
    return out.GetString();
}

} // namespace signintest
