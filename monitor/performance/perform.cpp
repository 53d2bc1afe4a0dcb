/*
 * Runs one server function on request and shows the text it returns. The constructor builds the
 * controls and prepares an anonymous block with two integer inputs and a string output, so a click
 * only has to check the edits, bind them and execute. The call is synchronous: the window waits
 * inside the click until the server answers. FormActivate passes on the monitor's debug flag and
 * btIzvediClick does the run, both through the one statement object.
 */
#include "monitor/performance/perform.h"

#include "monitor/shared/dialogs.h"
#include "oracle/oraclequery.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavo::monitor {

TfmAnalSystem::TfmAnalSystem(MonitorContext &fmMonitor, QWidget *parent)
    : QWidget(parent), edZanke(new QLineEdit(QStringLiteral("1"))), edInterval(new QLineEdit(QStringLiteral("1"))),
      lbAkcija(new QLabel(QStringLiteral("XXXXXXXXXXXXXX"))), btIzvedi(new QPushButton(QStringLiteral("&Izvedi"))),
      btZapri(new QPushButton(QStringLiteral("&Zapri"))), meRezultat(new QPlainTextEdit),
      quPerform(new ora::TOracleQuery(this)), m_fmMonitor(fmMonitor)
{
    setObjectName(QStringLiteral("fmAnalSystem"));
    setWindowTitle(kDesignCaption);
    edZanke->setObjectName(QStringLiteral("edZanke"));
    edInterval->setObjectName(QStringLiteral("edInterval"));
    lbAkcija->setObjectName(QStringLiteral("lbAkcija"));
    btIzvedi->setObjectName(QStringLiteral("btIzvedi"));
    btZapri->setObjectName(QStringLiteral("btZapri"));
    meRezultat->setObjectName(QStringLiteral("meRezultat"));
    meRezultat->setReadOnly(true);
    meRezultat->setLineWrapMode(QPlainTextEdit::NoWrap);
    quPerform->setObjectName(QStringLiteral("quPerform"));
    quPerform->SetSession(&m_fmMonitor.osOracle);
    // The function result comes back through the output variable :result, not as a row, so it is
    // read with GetVariable after Execute. The three names declared below must match the
    // placeholders in this text.
    quPerform->SQL() = QStringList{QStringLiteral("begin"),
                                   QStringLiteral("  :result:=tavo_util.tavo_perform(:loops,:interval);"),
                                   QStringLiteral("end;")};
    quPerform->DeclareVariable(QStringLiteral("loops"), ora::otInteger);
    quPerform->DeclareVariable(QStringLiteral("interval"), ora::otInteger);
    quPerform->DeclareVariable(QStringLiteral("result"), ora::otString);

    auto *bar = new QHBoxLayout;
    for (auto [caption, edit] : {std::pair{QStringLiteral("Zanke:"), edZanke}, std::pair{QStringLiteral("Interval:"), edInterval}}) {
        auto *label = new QLabel(caption);
        label->setBuddy(edit);
        bar->addWidget(label);
        bar->addWidget(edit);
    }
    bar->addWidget(lbAkcija, 1);
    bar->addWidget(btIzvedi);
    bar->addWidget(btZapri);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(bar);
    lay->addWidget(meRezultat);
    resize(700, 500);

    connect(btIzvedi, &QPushButton::clicked, this, &TfmAnalSystem::btIzvediClick);
    connect(btZapri, &QPushButton::clicked, this, &QWidget::close);
}

void TfmAnalSystem::FormActivate()
{
    quPerform->SetDebug(m_fmMonitor.debugFlag);
}

void TfmAnalSystem::btIzvediClick()
{
    meRezultat->clear();
    lbAkcija->setText(QStringLiteral("IZVAJANJE"));
    lbAkcija->repaint();
    // Execute blocks the event loop, so the cleared text and the label are painted now. User input
    // is held back, so a second click cannot start another run from inside this one.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // Both edits are checked before either is bound; blanks around a number are accepted, while an
    // empty text or a number beyond the int range ends the run before the server is called.
    for (QLineEdit *e : {edZanke, edInterval}) {
        bool ok = false;
        e->text().trimmed().toInt(&ok);
        if (!ok) {
            ShowMessage(QStringLiteral("'") + e->text() + QStringLiteral("' is not a valid integer value"));
            return;
        }
    }
    quPerform->SetVariable(QStringLiteral("loops"), edZanke->text().trimmed().toInt());
    quPerform->SetVariable(QStringLiteral("interval"), edInterval->text().trimmed().toInt());
    // The window waits for the server function; a failure leaves the label saying so.
    if (!guarded([&] { quPerform->Execute(); }))
        return;
    // Line ends are reduced to a single newline for the text edit.
    meRezultat->setPlainText(quPerform->GetVariable(QStringLiteral("result")).toString().replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    lbAkcija->clear();
}

} // namespace tavo::monitor
