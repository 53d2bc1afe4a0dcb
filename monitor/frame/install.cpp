/*
 * Runs an install script against the main session, one statement at a time, and lets the user
 * decide after an error whether to go on. Activation fills in the script name and the session's
 * database user. The button handler checks both, cuts the script up with scriptStatements and
 * trimStatement, and sends the pieces through one query, quDynamic. A unit that compiled with
 * errors is treated like a failed statement, with its error list fetched by unitErrors. The form
 * relies on the main session being logged on.
 */
#include "monitor/frame/install.h"

#include "monitor/shared/dialogs.h"
#include "monitor/frame/installscript.h"
#include "oracle/oracleerror.h"
#include "oracle/oraclequery.h"
#include "platform/codepage.h"

#include <QFile>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace tavo::monitor {

TfmInstall::TfmInstall(MonitorContext &fmMonitor, QWidget *parent)
    : QWidget(parent), quDynamic(new ora::TOracleQuery(this)), m_fmMonitor(fmMonitor)
{
    setObjectName(QStringLiteral("fmInstall"));
    setWindowTitle(QStringLiteral("Instalacija"));
    quDynamic->setObjectName(QStringLiteral("quDynamic"));
    quDynamic->SetSession(&m_fmMonitor.osOracle);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("INSTALACIJA"), this));
    auto *form = new QFormLayout;
    edUporabnik = new QLineEdit(this);
    edUporabnik->setObjectName(QStringLiteral("edUporabnik"));
    edUporabnik->setReadOnly(true);
    edDatoteka = new QLineEdit(this);
    edDatoteka->setObjectName(QStringLiteral("edDatoteka"));
    edDatoteka->setReadOnly(true);
    form->addRow(QStringLiteral("Uporabnik:"), edUporabnik);
    form->addRow(QStringLiteral("Datoteka:"), edDatoteka);
    layout->addLayout(form);
    meMessage = new QPlainTextEdit(kIntro, this);
    meMessage->setObjectName(QStringLiteral("meMessage"));
    meMessage->setReadOnly(true);
    meStatement = new QPlainTextEdit(this);
    meStatement->setObjectName(QStringLiteral("meStatement"));
    meStatement->setReadOnly(true);
    meStatement->hide();
    layout->addWidget(meMessage);
    layout->addWidget(meStatement);
    auto *buttons = new QHBoxLayout;
    btInstalacija = new QPushButton(QStringLiteral("&Instalacija"), this);
    btInstalacija->setObjectName(QStringLiteral("btInstalacija"));
    btIzhod = new QPushButton(QStringLiteral("Izhod"), this);
    btIzhod->setObjectName(QStringLiteral("btIzhod"));
    buttons->addWidget(btInstalacija);
    buttons->addWidget(btIzhod);
    layout->addLayout(buttons);
    connect(btInstalacija, &QPushButton::clicked, this, &TfmInstall::btInstalacijaClick);
    connect(btIzhod, &QPushButton::clicked, this, &QWidget::close);
}

// Asks the server for the user instead of taking the typed log-on name, because btInstalacijaClick
// compares this text with TAVO_UTIL. After an Oracle error the field keeps its earlier text, which
// is empty on a new form, so the install is then refused.
void TfmInstall::FormActivate()
{
    edDatoteka->setText(m_fmMonitor.currSQLVersion);
    try {
        ora::TOracleQuery q;
        q.SetSession(&m_fmMonitor.osOracle);
        q.SetSQL(QStringLiteral("select user from dual "));
        q.Execute();
        edUporabnik->setText(q.Eof() ? QString() : q.FieldAsString(0));
        q.Close();
    } catch (const ora::EOracleError &e) {
        ShowMessage(e.Message());
    }
}

// Returns an empty text when the statement is not a CREATE of one of the listed unit kinds. A
// failing lookup adds its own message to the rows read so far instead of throwing, so the caller's
// run goes on.
QString TfmInstall::unitErrors(const QString &statement)
{
    // PACKAGE BODY stands before PACKAGE, or "package body X" would be read as a package named
    // BODY. An owner is matched but not captured: "create or replace package body TAVO_UTIL.X"
    // gives "package body" and "X".
    static const QRegularExpression unit(
        QStringLiteral("^\\s*CREATE\\s+(?:OR\\s+REPLACE\\s+)?(PROCEDURE|FUNCTION|PACKAGE\\s+BODY|PACKAGE|TRIGGER|TYPE)\\s+"
                       "(?:\"?[A-Za-z0-9_$#]+\"?\\.)?\"?([A-Za-z0-9_$#]+)\"?"),
        QRegularExpression::CaseInsensitiveOption);
    const auto m = unit.match(statement);
    if (!m.hasMatch())
        return {};
    QString out;
    try {
        // A query of its own leaves quDynamic and its warning alone while the caller is still
        // building the message.
        ora::TOracleQuery q;
        q.SetSession(&m_fmMonitor.osOracle);
        q.SetSQL(QStringLiteral("select line, position, text from user_errors where name = :name and type = :type "
                                "order by sequence"));
        q.DeclareVariable(QStringLiteral("name"), ora::otString);
        q.DeclareVariable(QStringLiteral("type"), ora::otString);
        // user_errors holds unquoted names in upper case, hence toUpper(); simplified() below
        // turns a line break or several blanks inside PACKAGE BODY into the one space the type
        // column has.
        q.SetVariable(QStringLiteral("name"), m.captured(2).toUpper());
        q.SetVariable(QStringLiteral("type"), m.captured(1).toUpper().simplified());
        q.Execute();
        for (; !q.Eof(); q.Next())
            out += q.FieldAsString(0) + u'/' + q.FieldAsString(1) + u' ' + q.FieldAsString(2) + u'\n';
        q.Close();
    } catch (const ora::EOracleError &e) {
        out += e.Message();
    }
    return out;
}

void TfmInstall::btInstalacijaClick()
{
    meStatement->show();
    btInstalacija->setEnabled(false);
    if (edUporabnik->text() != QStringLiteral("TAVO_UTIL")) {
        ShowMessage(QStringLiteral("CONNECT AS TAVO_UTIL USER (with DBA rights)"));
        return;
    }
    // The script by its bare name, in the program's current folder.
    const QString name = m_fmMonitor.currSQLVersion;
    QFile file(name);
    if (!file.exists()) {
        ShowMessage(QStringLiteral("FILE ") + name + QStringLiteral(" DOESN'T EXISTS"));
        return;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        ShowMessage(file.errorString());
        return;
    }
    const QStringList statements = scriptStatements(platform::fromAnsi(file.readAll()));
    meMessage->clear();
    bool incomplete = false;
    quDynamic->SetDebug(m_fmMonitor.debugFlag);
    for (const QString &raw : statements) {
        meStatement->setPlainText(raw);
        const QString statement = trimStatement(raw);
        // Blank pieces are normal, such as the text after a closing "/" line.
        if (statement.isEmpty())
            continue;
        QString error;
        try {
            quDynamic->SetSQL(statement);
            quDynamic->Execute();
            // A unit that compiled with errors "succeeds" with a warning: it is a failure here.
            if (quDynamic->WarningCode() == 24344)
                error = quDynamic->WarningMessage() + u'\n' + unitErrors(statement);
        } catch (const ora::EOracleError &e) {
            error = e.Message();
        }
        if (error.isEmpty())
            continue;
        meMessage->setPlainText(error);
        // A failed DROP neither asks the user nor marks the run incomplete, so dropping an object
        // that does not exist yet passes. The five characters compared include the blank after the
        // word.
        if (statement.trimmed().left(5).toUpper() == QStringLiteral("DROP "))
            continue;
        meMessage->show();
        const bool go = MessageDlg(QStringLiteral("SQL ERROR!  Continue? "), common::mtConfirmation, common::mbYesNo)
            == common::mrYes;
        meMessage->hide();
        // Stays set when the user chooses to continue, so the closing message reports the failure
        // even if the later statements succeed.
        incomplete = true;
        if (!go)
            break;
    }
    btInstalacija->setEnabled(true);
    ShowMessage(incomplete ? QStringLiteral("INSTALATION INCOMPLETE") : QStringLiteral("END OF INSTALATION"));
    close();
}

} // namespace tavo::monitor
