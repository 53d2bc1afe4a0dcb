#pragma once
// The family's message box: an icon, the word-wrapped message and a row of
// buttons chosen by a set, with captions in the program's language, laid out
// as the old platform's standard message dialog. It is a sizeable tool
// window that stays on top and carries the application's title.
#include <QDialog>

#include <functional>

class QLabel;
class QPushButton;

namespace tavo::common {

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

// Buttons in their fixed order; a set has bit n for button n.
enum TMsgDlgBtn { mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbHelp, mbPopravi };
using TMsgDlgButtons = unsigned;
constexpr TMsgDlgButtons operator|(TMsgDlgBtn a, TMsgDlgBtn b) { return (1u << a) | (1u << b); }
constexpr TMsgDlgButtons operator|(TMsgDlgButtons a, TMsgDlgBtn b) { return a | (1u << b); }
constexpr TMsgDlgButtons buttonSet(TMsgDlgBtn b) { return 1u << b; }
inline constexpr TMsgDlgButtons mbYesNo = mbYes | mbNo;
inline constexpr TMsgDlgButtons mbYesNoCancel = mbYes | mbNo | mbCancel;
inline constexpr TMsgDlgButtons mbOKCancel = mbOK | mbCancel;
inline constexpr TMsgDlgButtons mbAbortRetryIgnore = mbAbort | mbRetry | mbIgnore;

// Modal results (the values the callers compare with: 6 Yes, 7 No).
enum TModalResult { mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6,
                    mrNo = 7, mrAll = 8 };

class TMessageForm : public QDialog
{
    Q_OBJECT
public:
    TMessageForm(const QString &Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx,
                 QWidget *parent = nullptr);

    QPushButton *button(TMsgDlgBtn b) const { return m_buttons[b]; }
    QPushButton *defaultButton() const { return m_default; }
    QPushButton *cancelButton() const { return m_cancel; }
    QLabel *image() const { return m_image; }
    QLabel *message() const { return m_message; }
    TMsgDlgType dlgType() const { return m_type; }
    int helpContext() const { return m_helpCtx; }

    void reject() override;  // closing the box without a button: Cancel

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    TMsgDlgType m_type;
    int m_helpCtx;
    QPushButton *m_buttons[10] = {};
    QPushButton *m_default = nullptr;
    QPushButton *m_cancel = nullptr;
    QLabel *m_image = nullptr;
    QLabel *m_message = nullptr;
};

// Shows the box modally at its default place (centred) and returns the
// result of the pressed button.
int IMessageDlg(const QString &Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx);
// The same, moved to left X when X >= 0 and to top Y when Y >= 0.
int IMessageDlgPos(const QString &Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx, int X, int Y);

// Host hooks. The language source gives the program's language code ("SLO"
// selects the Slovenian captions; TAVO_RFS always shows them). The help
// handler is called with the help context when Help is pressed. A responder,
// when set, answers every box in place of the user: it gets the built and
// shown form and presses its buttons, closes it or leaves it (then the box
// answers Cancel); no modal loop runs. Each setter returns the previous hook.
using MessageLanguageSource = std::function<QString()>;
using MessageHelpHandler = std::function<void(int helpCtx)>;
using MessageResponder = std::function<void(TMessageForm &form)>;
MessageLanguageSource setMessageLanguageSource(MessageLanguageSource source);
MessageHelpHandler setMessageHelpHandler(MessageHelpHandler handler);
MessageResponder setMessageResponder(MessageResponder responder);

} // namespace tavo::common
