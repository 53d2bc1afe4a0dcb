#include "monitor/frame/gesla.h"

#include "common/kript.h"
#include "common/settings.h"
#include "monitor/shared/dialogs.h"

namespace tavo::monitor {

using common::TKript;

TfmGesla::TfmGesla(MonitorContext &fmMonitor, QWidget *parent) : QWidget(parent, Qt::Dialog), m_fmMonitor(fmMonitor)
{
    setupUi(this);
    connect(btShrani, &QPushButton::clicked, this, &TfmGesla::btShraniClick);
    connect(btKonec, &QPushButton::clicked, this, &TfmGesla::btKonecClick);
    FormCreate();
}

void TfmGesla::FormCreate()
{
    // The stored passwords are never shown: "*" stands for one that exists.
    const std::pair<QLineEdit *, QString> edits[] = {
        {edDarv, QStringLiteral("DARV")}, {edTavoUtil, QStringLiteral("TAVO_UTIL")}, {edPlomek, QStringLiteral("PLOMEK")}};
    for (const auto &[edit, user] : edits)
        if (TKript::vzemiGeslo(m_fmMonitor.currServer, user).isEmpty())
            edit->clear();
}

void TfmGesla::btShraniClick()
{
    // A password not stored is not taken as stored: the form stays open with
    // what was typed.
    if (!TKript::shraniGesla(m_fmMonitor.currServer, edDarv->text(), edTavoUtil->text(), edPlomek->text())) {
        showUnableToWrite(common::monitorIniPath(common::Program::Monitor));
        return;
    }
    close();
}

void TfmGesla::btKonecClick()
{
    close();
}

} // namespace tavo::monitor
