#pragma once

#include <cstddef>

#include "library/core/LProcess.h"

// The message the main window and the compose dialog hand to the mail
// layer. Texts are the caller's for the whole call.
struct LEmailSendProcess {
    const char* recipient = "";
    const char* subject = "";
    const char* body = "";
    const char* const* attachments = nullptr;
    size_t attachmentCount = 0;
    char replyTo[260] = {};
};

// Sends the message: by SMTP when "Email"/"UseAppleMail" begins with "0"
// (the configured server when "UseSMTPHost" does not begin with "0"),
// otherwise through the desktop's mail program.
LProcessResult Process(LProcessInterface& process, LEmailSendProcess& message);

// Opens a new message to the recipients in the desktop's mail program:
// "xdg-email" with a "mailto:" address holding them all, and the subject,
// text and files as its options, when it is on PATH; else the address
// alone through the URL opener, which cannot attach files (refused then).
// A mail program that fails within a few seconds is reported with its exit
// status; one that keeps running is left to the user. The last argument is
// not used.
LProcessResult LEmailSendProcessAppleMail(LProcessInterface& process, const char* recipients, const char* subject,
                                          const char* body, const char* const* attachments, size_t count,
                                          bool unused);
