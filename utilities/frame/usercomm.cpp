/*
 * Shows one ANSI text file in a modal editor and writes it back when the save button is clicked.
 * The constructor builds the widgets and loads the file, turning CR LF into the memo's plain line
 * feeds, and the save does the reverse. Closing the form does not save.
 */
#include "utilities/frame/usercomm.h"

#include "common/dialoghooks.h"
#include "common/imessagedlg.h"
#include "platform/codepage.h"
#include "platform/paths.h"

#include <QFile>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace tavo::utilities {

TfmComments::TfmComments(workbench::TMainContext &main, QWidget *parent) : QDialog(parent), m_main(main)
{
    setObjectName(QStringLiteral("fmComments"));
    // Closing deletes the object, so it has to be created with new, as open does, and not used
    // after it is closed.
    setAttribute(Qt::WA_DeleteOnClose);
    const bool slo = m_main.slovenian();
    setWindowTitle(slo ? QStringLiteral("Uporabniške pripombe") : QStringLiteral("User Comments"));
    resize(640, 440);
    auto *l = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout;
    spSaveComments = new QToolButton(this);
    spSaveComments->setObjectName(QStringLiteral("spSaveComments"));
    spSaveComments->setText(slo && !m_main.nizSave.isEmpty() ? m_main.nizSave : QStringLiteral("Save"));
    spExit = new QToolButton(this);
    spExit->setObjectName(QStringLiteral("spExit"));
    spExit->setText(slo && !m_main.nizExit.isEmpty() ? m_main.nizExit : QStringLiteral("Exit"));
    bar->addWidget(spSaveComments);
    bar->addWidget(spExit);
    bar->addStretch();
    l->addLayout(bar);
    meComments = new QPlainTextEdit(this);
    meComments->setObjectName(QStringLiteral("meComments"));
    meComments->setLineWrapMode(QPlainTextEdit::NoWrap);
    meComments->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    l->addWidget(meComments);
    connect(spSaveComments, &QToolButton::clicked, this, &TfmComments::spSaveCommentsClick);
    connect(spExit, &QToolButton::clicked, this, &QDialog::close);

    // A file that cannot be read gives an empty memo.
    QFile f(commentFile());
    if (f.open(QIODevice::ReadOnly)) {
        QString text = platform::fromAnsi(f.readAll());
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        // Saving puts a line end after the last line, so one is taken off here: "a", "b" are
        // stored as a CR LF b CR LF and come back as two lines. Without this each load and save
        // would add an empty line.
        if (text.endsWith(u'\n'))
            text.chop(1);
        meComments->setPlainText(text);
    }
}

void TfmComments::open(workbench::TMainContext &main)
{
    auto *form = new TfmComments(main);
    common::showModal(*form);
}

QString TfmComments::commentFile() const
{
    // The file name is joined on without a separator, so the mapped folder has to end with one.
    return platform::mapWindowsPath(m_main.currCommentsFile) + QStringLiteral("sqlComm.txt");
}

void TfmComments::spSaveCommentsClick()
{
    // Lines of the old platform: Windows-1250, CR LF after each.
    QStringList lines = meComments->toPlainText().split(u'\n');
    QFile f(commentFile());
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        f.write(platform::toAnsi(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"))) < 0) {
        common::IMessageDlg(f.fileName() + QStringLiteral(": ") + f.errorString(), common::mtError,
                            common::buttonSet(common::mbOK), 0);
    }
}

} // namespace tavo::utilities
