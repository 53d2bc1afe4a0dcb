#include "refresh/frame/rfsui.h"

#include "common/imessagedlg.h"
#include "oracle/oracleerror.h"
#include "refresh/dbf/xbase1.h"

#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>

#include <stdexcept>
#include <utility>

namespace tavo::refresh {

namespace {
ModalResponder &responder()
{
    static ModalResponder r;
    return r;
}

FileDialogResponder &fileResponder()
{
    static FileDialogResponder r;
    return r;
}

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

ModalResponder setModalResponder(ModalResponder r)
{
    ModalResponder old = std::move(responder());
    responder() = std::move(r);
    return old;
}

int execModal(QDialog &dialog)
{
    if (!responder())
        return dialog.exec();
    dialog.setResult(QDialog::Rejected);
    dialog.show();
    responder()(dialog);
    if (dialog.isVisible())
        dialog.reject();
    return dialog.result();
}

FileDialogResponder setFileDialogResponder(FileDialogResponder r)
{
    FileDialogResponder old = std::move(fileResponder());
    fileResponder() = std::move(r);
    return old;
}

QString izberiDatoteko(QWidget *parent, const TDatotecniDialog &d)
{
    if (fileResponder())
        return fileResponder()(d);
    QFileDialog dialog(parent, d.naslov, d.mapa, d.filter);
    dialog.setAcceptMode(d.shrani ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(d.shrani ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(d.privzetaKoncnica);
    if (!d.predlog.isEmpty())
        dialog.selectFile(d.predlog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().first();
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
    trenutniZajem() = m_prejsnji;
}

void TZajemNapak::preveri()
{
    if (m_napaka) {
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
