#pragma once

#include "library/core/LProcess.h"
#include "library/core/LString.h"

struct EmailSMTPSendProcess;

// The Gmail interface's base address: a setting, so that tests can point
// it at a server of their own.
inline constexpr const char* kLEmailGmailURLSection = "Email";
inline constexpr const char* kLEmailGmailURLKey = "GmailInterfaceURL";
inline constexpr const char* kLEmailGmailURLDefault = "https://gmail.googleapis.com";
inline constexpr const char* kLEmailGmailSendPath = "/gmail/v1/users/me/messages/send";

// Sends the job through the Gmail interface with the stored access token,
// for a job whose host is the Gmail host; 2 for any other host.
LProcessResult LEmailSendUsingGmailAPI(LProcessInterface& process, EmailSMTPSendProcess& job);

// The message the interface gets, LF line ends; attachments that cannot be
// read whole are left out.
void LEmailGmailBuildMessage(const EmailSMTPSendProcess& job, LStringLongTemplate<char>& message);

// Makes the SMTP sender hand messages for the Gmail host to the sender
// above.
void LEmailGmailRegisterSender();
