/*
 * Shows a text file of the database server in an editable pane. The constructor builds the window,
 * prepares both queries and asks the server for a starting folder; btReadClick then sends folder
 * and file name to the PL/SQL block, which does the reading and returns the text in one string.
 * Search and saving work on the pane's current text, not on the server's file, so edits made in
 * the pane are searched and saved too.
 */
#include "utilities/logs/berifile.h"

#include "common/dialoghooks.h"
#include "common/imessagedlg.h"
#include "oracle/oracleerror.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolBar>
#include <QVBoxLayout>

namespace tavo::utilities {

namespace {

// Errors are the default kind; only the unsuccessful search passes another.
void message(const QString &text, common::TMsgDlgType type = common::mtError)
{
    common::IMessageDlg(text, type, common::buttonSet(common::mbOK), 0);
}

// The server reads the file itself. A name with a folder in it is not opened,
// so the file stays inside the folder the server's allowed directories judged;
// so is one the server cannot open there. The text begins with a line break
// and is cut before 32000 characters.
const char *const kBeri =
    "declare\n"
    "  datoteka utl_file.file_type;\n"
    "  vrstica varchar2(3000);\n"
    "  niz varchar2(32767);\n"
    "  odprta boolean;\n"
    "begin\n"
    "  niz := '';\n"
    "  odprta := false;\n"
    "  if instr(:datoteka, '/') = 0 and instr(:datoteka, '\\') = 0 and :datoteka not in ('.', '..') then\n"
    "    begin\n"
    "      datoteka := utl_file.fopen(:direktorij, :datoteka, 'r', 3000);\n"
    "      odprta := true;\n"
    "    exception\n"
    "      when others then\n"
    "        odprta := false;\n"
    "    end;\n"
    "  end if;\n"
    "  if not odprta then\n"
    "    niz := 'NE MOREM ODPRETI DATOTEKE ';\n"
    "  else\n"
    "    loop\n"
    "      begin\n"
    "        utl_file.get_line(datoteka, vrstica);\n"
    "      exception\n"
    "        when no_data_found then\n"
    "          exit;\n"
    "      end;\n"
    "      if nvl(length(niz), 0) + nvl(length(vrstica), 0) >= 32000 then\n"
    "        niz := niz || chr(13) || chr(10) || chr(13) || chr(10) || 'PREVELIKA DATOTEKA';\n"
    "        exit;\n"
    "      end if;\n"
    "      niz := niz || chr(13) || chr(10) || vrstica;\n"
    "    end loop;\n"
    "    utl_file.fclose(datoteka);\n"
    "  end if;\n"
    "  :retNiz := niz;\n"
    "end;";

} // namespace

TfmBeriFile::TfmBeriFile(workbench::TMainContext &main, QWidget *parent) : QWidget(parent, Qt::Window), m_main(main)
{
    setObjectName(QStringLiteral("fmBeriFile"));
    const bool slo = m_main.slovenian();
    setWindowTitle(slo ? QStringLiteral("Prikaži Oracle datoteko") : QStringLiteral("Read  Oracle's file"));
    resize(760, 560);
    auto *l = new QVBoxLayout(this);
    auto *top = new QGridLayout;
    edPath = new QLineEdit(this);
    edPath->setObjectName(QStringLiteral("edPath"));
    edFileName = new QLineEdit(this);
    edFileName->setObjectName(QStringLiteral("edFileName"));
    top->addWidget(new QLabel(slo ? QStringLiteral("Direktorij") : QStringLiteral("Directory:"), this), 0, 0);
    top->addWidget(edPath, 0, 1);
    top->addWidget(new QLabel(slo ? QStringLiteral("Datoteka") : QStringLiteral("File Name:"), this), 1, 0);
    top->addWidget(edFileName, 1, 1);
    btRead = new QPushButton(slo ? QStringLiteral("&Beri") : QStringLiteral("&Read"), this);
    btRead->setObjectName(QStringLiteral("btRead"));
    btRead->setDefault(true);
    btExit = new QPushButton(slo ? QStringLiteral("&Konec") : QStringLiteral("Exit"), this);
    btExit->setObjectName(QStringLiteral("btExit"));
    top->addWidget(btRead, 0, 2);
    top->addWidget(btExit, 1, 2);
    l->addLayout(top);

    tbTekst = new QToolBar(this);
    tbTekst->setObjectName(QStringLiteral("tbTekst"));
    acSave = tbTekst->addAction(QStringLiteral("Save"));
    acSave->setObjectName(QStringLiteral("acSave"));
    acCopy = tbTekst->addAction(QStringLiteral("Copy"));
    acCopy->setObjectName(QStringLiteral("acCopy"));
    acSelectAll = tbTekst->addAction(QStringLiteral("Select all"));
    acSelectAll->setObjectName(QStringLiteral("acSelectAll"));
    edFind = new QLineEdit(tbTekst);
    edFind->setObjectName(QStringLiteral("edFind"));
    edFind->setMaximumWidth(200);
    tbTekst->addWidget(edFind);
    acFind = tbTekst->addAction(QStringLiteral("Find"));
    acFind->setObjectName(QStringLiteral("acFind"));
    l->addWidget(tbTekst);
    meTekst = new QTextEdit(this);
    meTekst->setObjectName(QStringLiteral("meTekst"));
    // Pasted text loses its formatting, in line with acSaveClick, which writes plain text only.
    meTekst->setAcceptRichText(false);
    meTekst->setLineWrapMode(QTextEdit::NoWrap);
    l->addWidget(meTekst, 1);

    connect(btRead, &QPushButton::clicked, this, &TfmBeriFile::btReadClick);
    connect(btExit, &QPushButton::clicked, this, &TfmBeriFile::btExitClick);
    connect(acSave, &QAction::triggered, this, &TfmBeriFile::acSaveClick);
    connect(acCopy, &QAction::triggered, meTekst, &QTextEdit::copy);
    connect(acSelectAll, &QAction::triggered, meTekst, &QTextEdit::selectAll);
    // acFindClick only returns whether it found something, and the message is given here. An empty
    // search box also counts as not found.
    connect(acFind, &QAction::triggered, this, [this] {
        if (!acFindClick())
            message(QStringLiteral("'") + edFind->text() + QStringLiteral("' not found"), common::mtInformation);
    });
    // Enter in the box triggers the same action, so both ways share the message above.
    connect(edFind, &QLineEdit::returnPressed, acFind, &QAction::trigger);

    // Session, text and variables are set up once; a click on Read then only fills in the two
    // values and executes again.
    quBeriPot.SetSession(&m_main.osOracle);
    quBeriPot.SetSQL(QStringLiteral("begin\n  :retPot:=darv.pckOsnUtil.getPot;\nend;"));
    quBeriPot.DeclareVariable(QStringLiteral("retPot"), ora::otString);
    quBeri.SetSession(&m_main.osOracle);
    quBeri.SetSQL(QString::fromLatin1(kBeri));
    quBeri.DeclareVariable(QStringLiteral("direktorij"), ora::otString);
    quBeri.DeclareVariable(QStringLiteral("datoteka"), ora::otString);
    quBeri.DeclareVariable(QStringLiteral("retNiz"), ora::otString);
    // A failure here is reported and leaves the folder box empty, but the form still opens and a
    // folder can be typed in.
    try {
        quBeriPot.Execute();
        edPath->setText(quBeriPot.GetVariable(QStringLiteral("retPot")).toString());
    } catch (const ora::EOracleError &e) {
        message(e.Message());
    }
}

TfmBeriFile *TfmBeriFile::open(workbench::TMainContext &main)
{
    auto *form = new TfmBeriFile(main);
    // The form is centred before it is shown, so it does not jump; without a primary screen it
    // keeps its default place.
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect r = form->frameGeometry();
        r.moveCenter(screen->availableGeometry().center());
        form->move(r.topLeft());
    }
    form->show();
    return form;
}

void TfmBeriFile::btReadClick()
{
    // The return on an error comes before the pane is cleared, so the text read last stays. A file
    // the server cannot open raises no error here: the block returns a notice as its text, and the
    // pane shows that.
    try {
        quBeri.SetVariable(QStringLiteral("direktorij"), edPath->text());
        quBeri.SetVariable(QStringLiteral("datoteka"), edFileName->text());
        quBeri.Execute();
    } catch (const ora::EOracleError &e) {
        message(e.Message());
        return;
    }
    // File lines a and b arrive as CR LF a CR LF b, so the pane shows an empty paragraph first,
    // then a, then b.
    meTekst->clear();
    // The server's lines end with CR LF; the pane keeps one paragraph a line.
    meTekst->setPlainText(quBeri.GetVariable(QStringLiteral("retNiz")).toString().replace(QStringLiteral("\r\n"),
                                                                                          QStringLiteral("\n")));
}

void TfmBeriFile::btExitClick()
{
    close();
}

void TfmBeriFile::acSaveClick()
{
    common::FileDialogRequest request;
    request.save = true;
    request.filter = QStringLiteral("Text (*.txt);;All files (*)");
    request.defaultSuffix = QStringLiteral("txt");
    request.directory = edFileName->text();
    const QString name = common::askFileName(this, request);
    // An empty name ends the save before any file is touched.
    if (name.isEmpty())
        return;
    QFile f(name);
    // The tests run in order and stop at the first failure. Opening empties an existing file; the
    // line ends go back to CR LF and the text is written as UTF-8, whatever the server's character
    // set. The flush brings out errors that the buffered write has not met yet, such as a full
    // disk.
    if (!f.open(QIODevice::WriteOnly) || f.write(meTekst->toPlainText().replace(u'\n', QStringLiteral("\r\n")).toUtf8()) < 0 || !f.flush())
        message(f.fileName() + QStringLiteral(": ") + f.errorString());
}

bool TfmBeriFile::acFindClick()
{
    const QString text = edFind->text();
    if (text.isEmpty())
        return false;
    // QTextEdit searches onward from the cursor and selects the hit, so repeated calls walk
    // through the hits.
    if (meTekst->find(text))
        return true;
    // Second pass from the top. A single hit that is already selected is found again this way;
    // when there is none, the cursor stays at the start of the text.
    QTextCursor start = meTekst->textCursor();
    start.movePosition(QTextCursor::Start);
    meTekst->setTextCursor(start);
    return meTekst->find(text);
}

} // namespace tavo::utilities
