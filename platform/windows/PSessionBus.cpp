/*
 * Registers a GApplication under the program's id and sorts the launch into one of three roles by
 * the result. In the first launch, command lines arrive through a signal that calls the function
 * given to Register. In a later one, Register itself runs the application and blocks until the
 * answer comes or the alarm ends the process.
 */
#include "platform/windows/PSessionBus.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <gio/gio.h>
#include <string>

#include "platform/windows/PBackend.h"

struct PSessionBus::Impl {
    std::string id;
    GApplication* application = nullptr;
    gulong handler = 0;
    PSessionBusArgumentsFunction function = nullptr;
    void* context = nullptr;
};

namespace {

// A running program that never answers must not hold a later launch.
constexpr unsigned kPSessionBusAnswerLimitSeconds = 30;

// Runs as a signal handler, where stdio and exit handlers may not be used: hence the plain write
// and _exit.
void PSessionBusNoAnswer(int)
{
    static const char kText[] = "Duveziz: the running program did not answer; nothing was handed over.\n";
    (void)!write(2, kText, sizeof kText - 1);
    _exit(1);
}

// Runs in the primary launch. argv is freed once the function returns and cwd belongs to
// commandLine, so the function must copy what it keeps. Its result becomes the later launch's exit
// status; without a function that is 0.
gint PSessionBusCommandLine(GApplication*, GApplicationCommandLine* commandLine, gpointer data)
{
    auto* impl = static_cast<PSessionBus::Impl*>(data);
    int argc = 0;
    gchar** argv = g_application_command_line_get_arguments(commandLine, &argc);
    const gchar* cwd = g_application_command_line_get_cwd(commandLine);
    int status = 0;
    if (impl->function)
        status = impl->function(impl->context, argv, argc, cwd ? cwd : "");
    g_strfreev(argv);
    return status;
}

} // namespace

PSessionBus::PSessionBus(const char* id) : m_impl(new Impl)
{
    m_impl->id = id ? id : "";
}

PSessionBus::~PSessionBus()
{
    // The handler is disconnected before the Impl is deleted, because m_impl is its data and the
    // application may outlive this reference.
    if (m_impl->application) {
        if (m_impl->handler)
            g_signal_handler_disconnect(m_impl->application, m_impl->handler);
        g_object_unref(m_impl->application);
    }
    delete m_impl;
}

PSessionBusRole PSessionBus::Register(int argc, char** argv, int* exitStatus, PSessionBusArgumentsFunction function,
                                      void* context)
{
    if (exitStatus)
        *exitStatus = 0;
    m_role = PSessionBusAlone;
    if (m_impl->application || !g_application_id_is_valid(m_impl->id.c_str()))
        return m_role;
    GApplication* application = g_application_new(m_impl->id.c_str(), G_APPLICATION_HANDLES_COMMAND_LINE);
    if (!application)
        return m_role;
    m_impl->application = application;
    m_impl->function = function;
    m_impl->context = context;
    // Connected before registering, so that no command line can arrive without its handler.
    m_impl->handler = g_signal_connect(application, "command-line", G_CALLBACK(PSessionBusCommandLine), m_impl);
    GError* error = nullptr;
    if (!g_application_register(application, nullptr, &error)) {
        // Another owner that does not answer, or a bus that refuses: run alone.
        std::fprintf(stderr, "Duveziz: the session bus is not usable (%s); this launch runs on its own.\n",
                     error && error->message ? error->message : "unknown error");
        g_clear_error(&error);
        return m_role;
    }
    if (g_application_get_is_remote(application)) {
        // Sends the command line and waits for the running program's answer.
        struct sigaction action, previous;
        std::memset(&action, 0, sizeof action);
        action.sa_handler = PSessionBusNoAnswer;
        sigemptyset(&action.sa_mask);
        sigaction(SIGALRM, &action, &previous);
        // The handler is in place before the alarm starts, and the alarm is put back before the
        // handler is, so this limit can't expire into the earlier handler. An earlier alarm with
        // 50 seconds left starts again at 50; if there was none, alarm(0) cancels this one.
        const unsigned earlier = alarm(kPSessionBusAnswerLimitSeconds);
        const int status = g_application_run(application, argc, argv);
        alarm(earlier);
        sigaction(SIGALRM, &previous, nullptr);
        if (exitStatus)
            *exitStatus = status;
        m_role = PSessionBusHandedOver;
        return m_role;
    }
    // Registered without a connection: there is no bus.
    m_role = g_application_get_dbus_connection(application) ? PSessionBusPrimary : PSessionBusAlone;
    return m_role;
}

void PApplicationUseLightTheme()
{
    if (const PToolkit* toolkit = PToolkitGetRegistered(); toolkit && toolkit->useLightTheme)
        toolkit->useLightTheme();
}
