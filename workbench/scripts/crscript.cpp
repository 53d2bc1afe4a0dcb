/*
 * Builds one SQL script out of the source files of a project and saves it to a chosen folder. The
 * constructor fills the dialog and runs generate at once, which calls pass for each type in script
 * order and puts the joined lines into the editor. The user may then change the text, and
 * btCreateClick writes what the editor holds, without reading the files again. pass reopens the
 * dataset of the project form with its own variables, so both forms share that cursor.
 */
#include "workbench/scripts/crscript.h"

#include "common/imessagedlg.h"
#include "oracle/dataset/oracledataset.h"
#include "oracle/oracleerror.h"
#include "platform/codepage.h"
#include "workbench/scripts/projects.h"

#include <QComboBox>
#include <QDir>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QTreeView>
#include <QVBoxLayout>

#include <cstdlib>

namespace tavo::workbench {

namespace {

void message(const QString &text, common::TMsgDlgType type = common::mtInformation)
{
    common::IMessageDlg(text, type, common::buttonSet(common::mbOK), 0);
}

// The types that have a pass of their own when no type is chosen, in the
// order of the script.
const QStringList kTypedPasses{QStringLiteral("PACKAGE"), QStringLiteral("FUNCTION"), QStringLiteral("PROCEDURE"),
                               QStringLiteral("TRIGGER")};

} // namespace

TfmCreateScript::TfmCreateScript(TMainContext &main, TfmProject &project, QWidget *parent)
    : QDialog(parent), m_main(main), m_project(project)
{
    setObjectName(QStringLiteral("fmCreateScript"));
    resize(640, 520);
    auto *lay = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    laName = new QLabel(QStringLiteral("Script Name:"), this);
    edName = new QLineEdit(this);
    edName->setObjectName(QStringLiteral("edName"));
    // textEdited comes only from typing, so the setText in here does not call the handler again.
    // setText moves the caret to the end, hence the saved position.
    connect(edName, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (text != text.toUpper()) {
            const int caret = edName->cursorPosition();
            edName->setText(text.toUpper());
            edName->setCursorPosition(caret);
        }
    });
    btCreate = new QPushButton(QStringLiteral("&Generate Script"), this);
    btCreate->setObjectName(QStringLiteral("btCreate"));
    btCreate->setAutoDefault(false);
    btClose = new QPushButton(QStringLiteral("&Close"), this);
    btClose->setObjectName(QStringLiteral("btClose"));
    btClose->setAutoDefault(false);
    top->addWidget(laName);
    top->addWidget(edName, 1);
    top->addWidget(btCreate);
    top->addWidget(btClose);
    lay->addLayout(top);
    auto *middle = new QHBoxLayout;
    dirModel = new QFileSystemModel(this);
    dirModel->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    dirModel->setRootPath(QDir::rootPath());
    dlScript = new QTreeView(this);
    dlScript->setObjectName(QStringLiteral("dlScript"));
    dlScript->setModel(dirModel);
    for (int c = 1; c < dirModel->columnCount(); ++c)
        dlScript->hideColumn(c);
    dlScript->header()->hide();
    dlScript->setCurrentIndex(dirModel->index(QDir::currentPath()));
    dlScript->scrollTo(dlScript->currentIndex());
    meCreate = new QPlainTextEdit(this);
    meCreate->setObjectName(QStringLiteral("meCreate"));
    middle->addWidget(dlScript, 1);
    middle->addWidget(meCreate, 2);
    lay->addLayout(middle, 1);
    connect(btCreate, &QPushButton::clicked, this, [this] { btCreateClick(); });
    connect(btClose, &QPushButton::clicked, this, [this] { close(); });
    setWindowTitle(QStringLiteral("CREATE SCRIPT"));

    setTexts();
    meCreate->clear();
    meCreate->hide();
    generate();
    meCreate->show();
}

void TfmCreateScript::setTexts()
{
    nizDef = QStringLiteral("DEFINE SCRIPT NAME!");
    nizPrep = QStringLiteral("SCRIPT IS PREPARED");
    if (!m_main.slovenian())
        return;
    setWindowTitle(QStringLiteral("KREIRANJE SKRIPTE"));
    laName->setText(QStringLiteral("Ime skripte:"));
    btCreate->setText(QStringLiteral("Generiraj skripto"));
    nizDef = QStringLiteral("Definiraj ime skripte!");
    nizPrep = QStringLiteral("Skripta je pripravljena");
}

QString TfmCreateScript::folder() const
{
    return dirModel->filePath(dlScript->currentIndex());
}

// \r\n is replaced before a lone \r, or it would count as two breaks. "a\r\nb\r\n" becomes
// "a\nb\n", loses its last break and gives a and b. A text of one line break gives one empty line,
// an empty text gives none.
QStringList TfmCreateScript::textLines(const QString &text)
{
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(u'\r', u'\n');
    if (t.isEmpty())
        return {};
    if (t.endsWith(u'\n'))
        t.chop(1);
    return t.split(u'\n');
}

// With a type chosen one pass is enough. Otherwise the four types of kTypedPasses come first in
// their order, and the ALL pass leaves out their rows, so no row is joined twice. The first failed
// pass ends the work, and the lines collected up to then are still shown.
void TfmCreateScript::generate()
{
    QStringList lines;
    const QString type = m_project.cbType->currentText();
    if (!type.isEmpty()) {
        pass(type, false, &lines);
    } else {
        bool read = true;
        for (const QString &t : kTypedPasses)
            if (!(read = pass(t, false, &lines)))
                break;
        // The rows of every other type; those above are in already.
        if (read)
            pass(QStringLiteral("ALL"), true, &lines);
    }
    meCreate->setPlainText(lines.join(u'\n'));
}

bool TfmCreateScript::pass(const QString &type, bool skipTyped, QStringList *lines)
{
    ora::TOracleDataSet &ds = *m_project.quTAVO_PL;
    ds.Close();
    ds.SetVariable(QStringLiteral("PROJECT"), m_main.CurrentActiveProject);
    ds.SetVariable(QStringLiteral("TIP"), type);
    try {
        ds.Open();
        while (!ds.Eof()) {
            // The sign of POSITION does not matter: rows at kMaxPosition or beyond on either side
            // are left out.
            const bool compiled =
                std::abs(ds.FieldByName(QStringLiteral("POSITION")).AsInteger()) < TfmProject::kMaxPosition;
            const bool typed = kTypedPasses.contains(ds.FieldByName(QStringLiteral("TYPE")).AsString().toUpper());
            if (compiled && !(skipTyped && typed)) {
                QString text;
                // An unreadable file ends the whole pass with false, so generate starts no further
                // one; the lines of earlier files stay in the list.
                if (!TfmProject::readFile(TfmProject::localFile(m_project.fileOfCurrentRow()), &text))
                    return false;
                *lines << textLines(text) << QStringLiteral("/");
            }
            ds.Next();
        }
    } catch (const ora::EOracleError &e) {
        message(e.Message(), common::mtError);
        return false;
    }
    return true;
}

void TfmCreateScript::btCreateClick()
{
    if (edName->text().isEmpty()) {
        message(nizDef);
        return;
    }
    QString dir = folder();
    // A root such as "C:/" ends with a separator already and must not get a second one.
    if (!dir.endsWith(u'/') && !dir.endsWith(u'\\'))
        dir += u'/';
    const QString file = dir + edName->text() + QStringLiteral(".SQL");
    QByteArray bytes;
    // textLines drops a final line break, and each line then gets its own \r\n, so the file ends
    // with exactly one for the last line.
    for (const QString &line : textLines(meCreate->toPlainText()))
        bytes += platform::toAnsi(line) + "\r\n";
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) < 0 || !out.commit()) {
        message(file + QStringLiteral(": ") + out.errorString(), common::mtError);
        return;
    }
    message(nizPrep);
}

} // namespace tavo::workbench
