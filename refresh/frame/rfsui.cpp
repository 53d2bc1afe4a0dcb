/*
 * Turns exceptions from form handlers into a message box or a kept error, and wraps the edits and
 * memos the pages use. runGuarded does the catching, and the innermost living TZajemNapak, found
 * through one static pointer, takes the message in place of the box. preveri later throws what was
 * kept.
 */
#include "refresh/frame/rfsui.h"

#include "common/imessagedlg.h"
#include "oracle/oracleerror.h"
#include "refresh/dbf/xbase1.h"

#include <QLineEdit>

#include <stdexcept>
#include <utility>

namespace tavo::refresh {

namespace {
TZajemNapak *&trenutniZajem()
{
    static TZajemNapak *z = nullptr;
    return z;
}
} // namespace

QLineEdit *stevec(QWidget *page, const char *name)
{
    auto *e = new QLineEdit(page);
    e->setObjectName(QLatin1String(name));
    e->setReadOnly(true);
    return e;
}

bool runGuarded(const std::function<void()> &handler)
{
    QString message;
    try {
        handler();
        return true;
    } catch (const ora::EOracleError &e) {
        message = e.Message();
    } catch (const dbf::EXBaseException &e) {
        message = e.message();
    } catch (const dbf::EStreamError &e) {
        message = e.message();
    } catch (const std::exception &e) {
        message = QString::fromLocal8Bit(e.what());
    }
    if (TZajemNapak *z = trenutniZajem()) {
        // A later message is dropped until preveri has emptied the slot.
        if (!z->m_napaka)
            z->m_napaka = message;
        return false;
    }
    common::IMessageDlg(message, common::mtError, common::buttonSet(common::mbOK), 0);
    return false;
}

TZajemNapak::TZajemNapak() : m_prejsnji(trenutniZajem())
{
    trenutniZajem() = this;
}

TZajemNapak::~TZajemNapak()
{
    // Captures nest through m_prejsnji, so they have to end in the reverse order of their
    // creation.
    trenutniZajem() = m_prejsnji;
}

void TZajemNapak::preveri()
{
    if (m_napaka) {
        // The slot is emptied before the throw, so a second call does not raise the same error
        // again.
        const QString message = *std::exchange(m_napaka, std::nullopt);
        throw std::runtime_error(message.toStdString());
    }
}

QStringList TMemo::Lines() const
{
    const QString text = toPlainText();
    return text.isEmpty() ? QStringList() : text.split(u'\n');
}

void TMemo::SetLines(const QStringList &lines)
{
    setPlainText(lines.join(u'\n'));
}

void TMemo::Add(const QString &line)
{
    appendPlainText(line);
}

} // namespace tavo::refresh
