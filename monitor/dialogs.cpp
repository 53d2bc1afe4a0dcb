#include "monitor/dialogs.h"

#include <QDialog>

namespace tavo::monitor {

namespace {

ModalHook &modalHook()
{
    static ModalHook hook;
    return hook;
}

QString lineBreaks(QString text)
{
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

} // namespace

void ShowMessage(const QString &Msg)
{
    common::IMessageDlg(lineBreaks(Msg), common::mtCustom, common::buttonSet(common::mbOK), 0);
}

int MessageDlg(const QString &Msg, common::TMsgDlgType DlgType, common::TMsgDlgButtons Buttons)
{
    return common::IMessageDlg(lineBreaks(Msg), DlgType, Buttons, 0);
}

ModalHook setModalHook(ModalHook hook)
{
    ModalHook old = std::move(modalHook());
    modalHook() = std::move(hook);
    return old;
}

int execModal(QDialog &form)
{
    if (const ModalHook hook = modalHook())
        return hook(form);
    return form.exec();
}

} // namespace tavo::monitor
