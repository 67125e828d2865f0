// Send File in the real main window on GTK: the address and the message
// typed with the real keyboard, Send clicked with the real pointer, the
// saved score mailed through a loopback SMTP server.

#include <cstdlib>
#include <string>

#include "app/mainwindow/MVSendFile.h"
#include "library/core/LSettings.h"
#include "tests/app/dialogs/DialogGuiFixture.h"
#include "tests/library/net/SMTPTestServer.h"
#include "tests/support/XDriver.h"

namespace {

class MVSendFileGuiTest : public dialoggui::MainWindowDialogGui {
protected:
    MVSendFileGuiTest() : MainWindowDialogGui(1, "MVSendFileGui", "MVSendFileGuiTest.") {}
};

std::string Setting(const char* section, const char* key)
{
    char value[260] = {};
    LUserSettingGetString(section, key, "", value);
    return value;
}

// The grey of the screen a little left of a control's top left corner,
// -1 when the screen could not be read.
int GreyLeftOf(LDialog& dialog, int id, const std::string& folder)
{
    int x = 0, y = 0;
    dialog._GetControlAbsoluteScreenPositionPixels(dialog.GetControlHandle(id), x, y);
    const std::string path = folder + "/dialog.png";
    testsupport::ScreenImage shot;
    if (std::system(("import -window root '" + path + "' >/dev/null 2>&1").c_str()) != 0 ||
        !testsupport::XDriver::ReadPicture(path, &shot) || x < 10 || y < 0 || x >= shot.width ||
        y + 4 >= shot.height)
        return -1;
    return shot.Grey(x - 10, y + 4);
}

} // namespace

TEST_F(MVSendFileGuiTest, WhatIsTypedGoesOutWithTheScoreWhenSendIsClicked)
{
    nettest::SMTPServer server;
    LUserSettingSetString("Email", "DefaultsSet", "1");
    LUserSettingSetString("Email", "UseAppleMail", "0");
    LUserSettingSetString("Email", "UseSMTPHost", "1");
    LUserSettingSetString("Email", "MailSMTPHost", ("127.0.0.1:" + std::to_string(server.Port())).c_str());
    LUserSettingSetString("Email", "ReplyToEmail", "me@example.net");
    const std::string path = m_scratch.Root() + "/Tune.mvd";
    ASSERT_TRUE(mvtest::WriteScoreFile(path, 2, "Tune"));
    main->Load(path.c_str());
    Settle();
    ASSERT_NE(main->GetFocusedScoreWindow(), nullptr);

    // One step per turn of the dialog's modal loop; a condition is tried
    // again on the next turn.
    MVSendEmailDlg* d = nullptr;
    int drawnTurns = 0;
    int grey = -1;
    auto text = [&](int id) {
        char value[260] = {};
        d->GetText(id, value, sizeof value);
        return std::string(value);
    };
    dialoggui::Script script(
        {
            [&] { return (d = ShownModal<MVSendEmailDlg>()) != nullptr; },
            [&] { return ++drawnTurns > 5; },
            [&] {
                // Where no control lies the dialog shows its own background,
                // not the black of a window never painted.
                grey = GreyLeftOf(*d, MVSendEmailDlg::kAddressLabelId, m_scratch.Root());
                return true;
            },
            [&] { return Xdotool("windowfocus --sync " + XId(d->GetCocoaWindow())) == 0; },
            [&] { return ClickAt(1, *d, MVSendEmailDlg::kAddressId); },
            [&] { return Xdotool("type --delay 20 'ann@example.org'") == 0; },
            [&] { return text(MVSendEmailDlg::kAddressId) == "ann@example.org"; },
            [&] { return ClickAt(1, *d, MVSendEmailDlg::kMessageId); },
            [&] { return Xdotool("type --delay 20 'Typed words'") == 0; },
            [&] {
                LStringLongTemplate<char> message;
                d->GetText(MVSendEmailDlg::kMessageId, message);
                return std::string(message.GetString()) == "Typed words";
            },
            [&] { return ClickAt(1, *d, kCmOk); },
        },
        [&] {
            if (MVSendEmailDlg* open = ShownModal<MVSendEmailDlg>())
                open->Close(kCmCancel);
        });
    main->Command(1357, 0);
    ASSERT_TRUE(Until([&] { return script.Finished(); }));
    EXPECT_GT(grey, 200);
    ASSERT_TRUE(Until([&] { return server.Transcript().find("QUIT\r\n") != std::string::npos; }));
    const std::string t = server.Transcript();
    EXPECT_NE(t.find("RCPT TO:<ann@example.org>"), std::string::npos) << t;
    EXPECT_NE(t.find("Typed words"), std::string::npos);
    EXPECT_NE(t.find("filename=\"Tune.mvd\""), std::string::npos);
    EXPECT_TRUE(Until([] { return PApplication::Get().GetModalWindow() == nullptr; }));
    EXPECT_TRUE(mvtest::Alerts().shown.empty());
    EXPECT_EQ(Setting("SendEmail", "Address"), "ann@example.org");
}
