// "Show Oracle's file": a text file the database server reads itself from its
// allowed folder, opened through the main window's menu item.
#include "tests/workbench/workbench_db.h"
#include "common/dialoghooks.h"
#include "utilities/logs/berifile.h"
#include "utilities/frame/commands.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTextEdit>
#include <QUuid>

namespace tavo::test {
namespace {

using utilities::TfmBeriFile;

// Puts files of known content into the folder the database server may read, then has the form
// fetch them by folder and file name. The fixture's helpers chain: openForm logs on and triggers
// the menu item, serverFile writes a uniquely named file, and read fills the boxes, clicks and
// returns what the server sent. One test checks the text and the refusals, the other works on the
// loaded pane. Files and forms are remembered or looked up so that TearDown can remove them even
// after a failed assertion.
class BeriFileTest : public WorkbenchDbTest
{
protected:
    void TearDown() override
    {
        // A failed ASSERT leaves the test with its hook still set, and that hook may refer to the
        // test's locals, so it is dropped before anything else.
        common::setFileDialogHook({});
        for (const QString &f : written)
            QFile::remove(f);
        // The list is complete before the first delete. A QPointer turns null if its widget dies
        // along with another one, and deleting null does nothing.
        QList<QPointer<QWidget>> opened;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<TfmBeriFile *>(w))
                opened << w;
        for (const QPointer<QWidget> &w : opened)
            delete w.data();
        WorkbenchDbTest::TearDown();
    }
    TfmBeriFile *openForm()
    {
        workbench::TfmMain &w = logOn("DARV");
        utilities::wireCommands(w);
        QAction *item = w.action("mmShowOraclesfile");
        EXPECT_TRUE(item->isEnabled());
        item->trigger();
        for (QWidget *t : QApplication::topLevelWidgets())
            if (auto *f = qobject_cast<TfmBeriFile *>(t))
                return f;
        return nullptr;
    }
    // A file of the server folder under a name no other test uses.
    QString serverFile(const QString &folder, const QByteArray &content)
    {
        const QString name = "beri_" + QUuid::createUuid().toString(QUuid::WithoutBraces) + ".txt";
        QFile f(folder + '/' + name);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly)) << f.errorString().toStdString();
        f.write(content);
        f.close();
        // The server process may run under another account, so group and others need read
        // permission.
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::ReadGroup);
        written << f.fileName();
        return name;
    }
    QString read(TfmBeriFile &f, const QString &folder, const QString &name)
    {
        f.edPath->setText(folder);
        f.edFileName->setText(name);
        f.btRead->click();
        // Takes the server's answer from the query variable, not from the pane, so callers can
        // check the raw CR LF text and its display separately.
        return f.quBeri.GetVariable("retNiz").toString();
    }
    QStringList written;
};

TEST_F(BeriFileTest, TheServerReadsAFileOfItsFolderOnly)
{
    TfmBeriFile *f = openForm();
    ASSERT_NE(f, nullptr);
    // The folder comes from the application's parameter, the one UTL_FILE allows.
    const QString folder = value(fm->ctx.osOracle, "select value from v$parameter where name = 'utl_file_dir'");
    EXPECT_EQ(f->edPath->text(), folder);
    ASSERT_TRUE(QDir(folder).exists()) << folder.toStdString();

    const QString small = serverFile(folder, "prva vrstica\nčšž druga\n\ntretja");
    // A line break goes before a line, not after it: the text starts with CR LF and has none at
    // the end.
    EXPECT_EQ(read(*f, folder, small), "\r\nprva vrstica\r\nčšž druga\r\n\r\ntretja");
    EXPECT_EQ(f->meTekst->toPlainText(), "\nprva vrstica\nčšž druga\n\ntretja");

    EXPECT_EQ(read(*f, folder, serverFile(folder, "")), "");

    // 400 lines of 99 characters: cut before 32000 characters.
    QByteArray big;
    for (int i = 0; i < 400; ++i)
        big += QByteArray(99, char('a' + i % 26)) + '\n';
    const QString cut = read(*f, folder, serverFile(folder, big));
    EXPECT_TRUE(cut.endsWith("\r\n\r\nPREVELIKA DATOTEKA")) << cut.right(40).toStdString();
    // A line takes 2 + 99 = 101 characters. 316 lines make 31916, and one more would make 32017,
    // past the limit. The two line breaks and the 18-character notice add 22.
    EXPECT_EQ(cut.size(), 316 * 101 + 22);

    // The same answer serves a missing file, an empty name and a forbidden place, and it names no
    // file, hence the trailing blank.
    const QString cannot = "NE MOREM ODPRETI DATOTEKE ";
    const struct
    {
        QString folder, name;
    } refused[] = {
        {folder, "no_such_file.txt"},
        {folder, ""},
        // Outside the allowed folder, also by a way round through it.
        {QDir::tempPath(), small},
        {folder + "/..", "standin.env"},
        {folder, "../standin.env"},
        {folder, "../utlfile/" + small},
        {"TAVO_FILES", ".."},
    };
    for (const auto &r : refused) {
        EXPECT_EQ(read(*f, r.folder, r.name), cannot) << r.folder.toStdString() << " " << r.name.toStdString();
        EXPECT_EQ(f->meTekst->toPlainText(), cannot);
    }
    // Refusals arrive as text in the pane, so no message box may have appeared.
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}

TEST_F(BeriFileTest, ThePaneSavesCopiesAndFinds)
{
    TfmBeriFile *f = openForm();
    ASSERT_NE(f, nullptr);
    const QString folder = f->edPath->text();
    read(*f, folder, serverFile(folder, "alfa\nbeta\ngama beta"));

    f->edFind->setText("beta");
    EXPECT_TRUE(f->acFindClick());
    EXPECT_EQ(f->meTekst->textCursor().selectedText(), "beta");
    // The pane holds a leading line break, so the first "beta" covers characters 6 to 9 and the
    // second 16 to 19. The position tells the two hits apart.
    const int first = f->meTekst->textCursor().position();
    EXPECT_TRUE(f->acFindClick());
    EXPECT_GT(f->meTekst->textCursor().position(), first);
    // From the start again after the last one.
    EXPECT_TRUE(f->acFindClick());
    EXPECT_EQ(f->meTekst->textCursor().position(), first);
    f->edFind->setText("delta");
    f->acFind->trigger();
    EXPECT_EQ(messages, QStringList{"'delta' not found"});

    f->acSelectAll->trigger();
    f->acCopy->trigger();
    // Text selected in a Qt document can carry U+2029 between paragraphs, so it is turned into
    // plain line breaks before comparing.
    EXPECT_EQ(QApplication::clipboard()->text().replace(QChar::ParagraphSeparator, '\n'), "\nalfa\nbeta\ngama beta");

    const QString saved = progDir() + "/shranjeno.txt";
    common::setFileDialogHook([&](const common::FileDialogRequest &r) {
        EXPECT_TRUE(r.save);
        return saved;
    });
    f->acSave->trigger();
    QFile s(saved);
    ASSERT_TRUE(s.open(QIODevice::ReadOnly));
    EXPECT_EQ(s.readAll(), "\r\nalfa\r\nbeta\r\ngama beta");
    // An empty path stands for a cancelled dialog. The message count stays at the one from the
    // failed search, so cancelling reports nothing.
    common::setFileDialogHook([](const common::FileDialogRequest &) { return QString(); });
    f->acSave->trigger();
    EXPECT_EQ(messages.size(), 1);
}

} // namespace
} // namespace tavo::test
