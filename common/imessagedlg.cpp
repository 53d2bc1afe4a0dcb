/*
 * Builds a message box whose geometry is computed from font metrics, without a layout, and returns
 * the result of the button pressed. IMessageDlg forwards to IMessageDlgPos, which constructs the
 * form, moves it if asked, then either runs its modal loop or shows it and calls the responder.
 * The constructor measures the text and captions first, because the window size and all positions
 * follow from them. The language, help and responder hooks are unlocked globals, read when a box
 * is built, when Help is pressed and when a box is shown.
 */
#include "common/imessagedlg.h"

#include "common/hostprogram.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

namespace tavo::common {

namespace {

// One row per button, indexed by the TMsgDlgBtn value, so the table and the enum must keep the
// same order. The name becomes the widget's object name, "&" in a caption marks the shortcut
// letter, and result is what done() receives.
struct ButtonInfo
{
    const char *name;
    const char *english;
    const char *slovenian;
    int result;
};

// The tenth button, Popravi, answers Retry like the Retry button.
const ButtonInfo kButtons[10] = {
    {"Yes", "&Yes", "&Da", mrYes},
    {"No", "&No", "&Ne", mrNo},
    {"OK", "&OK", "&OK", mrOk},
    {"Cancel", "&Cancel", "&Prekliči", mrCancel},
    {"Abort", "&Abort", "Pre&kini", mrAbort},
    {"Retry", "&Repeat", "Po&novi", mrRetry},
    {"Ignore", "&Ignore", "Prez&ri", mrIgnore},
    {"All", "A&ll", "&Vse", mrAll},
    {"Help", "&Help", "Po&moč", mrNone},
    {"Popravi", "&Edit", "&Popravi", mrRetry},
};

MessageLanguageSource g_language;
MessageHelpHandler g_help;
MessageResponder g_responder;

bool slovenian()
{
    if (hostProgram() == Program::Refresh)
        return true;
    // Without a source the captions are English. The comparison is case-sensitive, so "slo" also
    // gives English.
    return g_language && g_language() == u"SLO";
}

bool has(TMsgDlgButtons set, TMsgDlgBtn b)
{
    return (set >> b) & 1u;
}

int mulDiv(int a, int b, int c)
{
    // Computes a * b / c rounded to nearest for non-negative values, with a 64-bit product:
    // mulDiv(10, 7, 4) is 72 / 4 = 18 for 17.5.
    return int((qint64(a) * b + c / 2) / c);
}

QStyle::StandardPixmap iconOf(TMsgDlgType t)
{
    switch (t) {
    case mtWarning: return QStyle::SP_MessageBoxWarning;
    case mtError: return QStyle::SP_MessageBoxCritical;
    case mtInformation: return QStyle::SP_MessageBoxInformation;
    case mtConfirmation: return QStyle::SP_MessageBoxQuestion;
    case mtCustom: break;
    }
    // The constructor creates no image for mtCustom, so this is only a fallback value.
    return QStyle::SP_CustomBase;
}

} // namespace

TMessageForm::TMessageForm(const QString &Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx,
                           QWidget *parent)
    : QDialog(parent), m_type(DlgType), m_helpCtx(HelpCtx)
{
    // Style settings of the family: button-face colour, on top, sizeable tool window.
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::Button));
    setPalette(pal);
    setWindowTitle(QGuiApplication::applicationDisplayName());

    const QFontMetrics fm(font());
    // The average letter width and the font height act as dialog units: 4 units across are one cx,
    // 8 units down are one cy. With cx 7 and cy 16 the margins are 14 and 16, and a button starts
    // at 88 by 28.
    const int cx = fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 52;
    const int cy = fm.height();
    const int hMargin = mulDiv(8, cx, 4), vMargin = mulDiv(8, cy, 8);
    const int hSpacing = mulDiv(10, cx, 4), vSpacing = mulDiv(10, cy, 8);
    int buttonWidth = mulDiv(50, cx, 4);
    const int buttonHeight = mulDiv(14, cy, 8), buttonSpacing = mulDiv(4, cx, 4);

    const bool slo = slovenian();
    for (int b = 0; b < 10; ++b) {
        if (!has(Buttons, TMsgDlgBtn(b)))
            continue;
        // The "&" is not drawn as a character, so it is removed before measuring. All buttons
        // share the width of the widest caption plus 8 pixels, but no less than the 50-unit
        // minimum.
        QString plain = QString::fromUtf8(slo ? kButtons[b].slovenian : kButtons[b].english);
        plain.remove(u'&');
        buttonWidth = std::max(buttonWidth, fm.horizontalAdvance(plain) + 8);
    }

    const QScreen *screen = QGuiApplication::primaryScreen();
    const QRect screenRect = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    // The text wraps at half the screen width. The zero height does not limit it; the returned
    // rectangle has the height the wrapped text needs.
    const QRect textRect = fm.boundingRect(QRect(0, 0, screenRect.width() / 2, 0),
                                           Qt::TextWordWrap | Qt::AlignLeft | Qt::TextExpandTabs, Msg);
    const bool withIcon = DlgType != mtCustom;
    int iconTextWidth = textRect.width();
    int iconTextHeight = textRect.height();
    if (withIcon) {
        iconTextWidth += 32 + hSpacing;
        iconTextHeight = std::max(iconTextHeight, 32);
    }
    int count = 0;
    for (int b = 0; b < 10; ++b)
        count += has(Buttons, TMsgDlgBtn(b)) ? 1 : 0;
    // Three buttons of 88 with a spacing of 7 take 3 * 88 + 2 * 7 = 278. The test for zero keeps
    // an empty set from giving a negative width.
    const int buttonGroupWidth = count > 0 ? count * buttonWidth + (count - 1) * buttonSpacing : 0;
    const int clientWidth = std::max(iconTextWidth, buttonGroupWidth) + 2 * hMargin;
    const int clientHeight = iconTextHeight + buttonHeight + vSpacing + 2 * vMargin;
    resize(clientWidth, clientHeight);
    move(screenRect.center() - QPoint(clientWidth / 2, clientHeight / 2));

    if (withIcon) {
        m_image = new QLabel(this);
        m_image->setObjectName(QStringLiteral("Image"));
        m_image->setPixmap(style()->standardIcon(iconOf(DlgType)).pixmap(32, 32));
        m_image->setGeometry(hMargin, vMargin, 32, 32);
    }
    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("Message"));
    // Plain text keeps markup in a message from being interpreted, so the label shows the same
    // characters that were measured above.
    m_message->setTextFormat(Qt::PlainText);
    m_message->setWordWrap(true);
    m_message->setText(Msg);
    m_message->setGeometry(withIcon ? hMargin + 32 + hSpacing : hMargin, vMargin, textRect.width(),
                           textRect.height());

    // mbHelp is the starting value and stays when the set has none of the candidates below: with
    // mbAll alone, m_default and m_cancel remain null. For mbYesNo the default is Yes and the
    // cancel button is No.
    TMsgDlgBtn defaultBtn = mbHelp, cancelBtn = mbHelp;
    if (has(Buttons, mbOK))
        defaultBtn = mbOK;
    else if (has(Buttons, mbYes))
        defaultBtn = mbYes;
    else if (has(Buttons, mbRetry))
        defaultBtn = mbRetry;
    if (has(Buttons, mbCancel))
        cancelBtn = mbCancel;
    else if (has(Buttons, mbNo))
        cancelBtn = mbNo;
    else if (has(Buttons, mbIgnore))
        cancelBtn = mbIgnore;
    else if (has(Buttons, mbOK))
        cancelBtn = mbOK;

    int x = (clientWidth - buttonGroupWidth) / 2;
    // Below this line remain exactly buttonHeight and one vMargin, as clientHeight was summed.
    const int y = iconTextHeight + vMargin + vSpacing;
    for (int b = 0; b < 10; ++b) {
        if (!has(Buttons, TMsgDlgBtn(b)))
            continue;
        auto *btn = new QPushButton(QString::fromUtf8(slo ? kButtons[b].slovenian : kButtons[b].english), this);
        btn->setObjectName(QString::fromLatin1(kButtons[b].name));
        btn->setGeometry(x, y, buttonWidth, buttonHeight);
        x += buttonWidth + buttonSpacing;
        m_buttons[b] = btn;
        // Help leaves the box open; the other buttons end it through done().
        if (b == mbHelp) {
            connect(btn, &QPushButton::clicked, this, [this] {
                if (g_help)
                    g_help(m_helpCtx);
            });
        } else {
            const int result = kButtons[b].result;
            connect(btn, &QPushButton::clicked, this, [this, result] { done(result); });
        }
        if (b == defaultBtn) {
            btn->setDefault(true);
            m_default = btn;
        }
        if (b == cancelBtn)
            m_cancel = btn;
    }
    if (m_default)
        m_default->setFocus();
}

void TMessageForm::reject()
{
    // QDialog's own reject would finish with 0, which equals mrNone; callers expect mrCancel (2)
    // when the window is closed.
    done(mrCancel);
}

void TMessageForm::keyPressEvent(QKeyEvent *e)
{
    // Escape presses the cancel button instead of reaching QDialog, which would call reject(): a
    // Yes/No box thus answers mrNo (7), not mrCancel. With no cancel button the key is swallowed
    // and the box stays open.
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        if (m_cancel)
            m_cancel->click();
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

int IMessageDlgPos(const QString &Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx, int X, int Y)
{
    TMessageForm form(Msg, DlgType, Buttons, HelpCtx, QApplication::activeWindow());
    // The constructor has already centred the form, so a negative coordinate keeps that axis
    // centred, and X and Y can be set independently.
    if (X >= 0)
        form.move(X, form.y());
    if (Y >= 0)
        form.move(form.x(), Y);
    if (g_responder) {
        bool finished = false;
        // result() alone does not show whether the form was ended, so the signal records it. A
        // button click reaches done() synchronously, hence the flag is set before the responder
        // returns.
        QObject::connect(&form, &QDialog::finished, &form, [&finished] { finished = true; });
        form.show();
        g_responder(form);
        return finished ? form.result() : int(mrCancel);
    }
    form.exec();
    return form.result();
}

int IMessageDlg(const QString &Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx)
{
    return IMessageDlgPos(Msg, DlgType, Buttons, HelpCtx, -1, -1);
}

MessageLanguageSource setMessageLanguageSource(MessageLanguageSource source)
{
    return std::exchange(g_language, std::move(source));
}

MessageHelpHandler setMessageHelpHandler(MessageHelpHandler handler)
{
    return std::exchange(g_help, std::move(handler));
}

MessageResponder setMessageResponder(MessageResponder responder)
{
    return std::exchange(g_responder, std::move(responder));
}

} // namespace tavo::common
