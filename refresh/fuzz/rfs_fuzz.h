#pragma once
// What the fuzz targets of TAVO_RFS's imports share: one offscreen main
// window per fuzzing process, in folders of its own under /dev/shm, logged on
// as DARV to a database of the stand-in instance (TAVO_STANDIN_DIR) cloned
// for the process; message boxes are answered Yes (go on), modal forms closed.
// The exchange files of an input are written as records of text fields, so
// the input reaches the import's reading of the records past the DBF engine
// (which has a fuzz target of its own).
#include "common/dialoghooks.h"
#include "common/hostprogram.h"
#include "common/imessagedlg.h"
#include "platform/codepage.h"
#include "refresh/dbf/longtextstore.h"
#include "refresh/dbf/textlines.h"
#include "refresh/dbf/xbase1.h"
#include "refresh/frame/mainwindow.h"
#include "refresh/frame/rfsui.h"
#include "standin_database.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QLabel>
#include <QPushButton>

#include <libpq-fe.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <unistd.h>

namespace tavo::fuzz {

class RfsFuzz
{
public:
    // The one harness of the process, made by the target's LLVMFuzzerInitialize.
    static RfsFuzz *&instance()
    {
        static RfsFuzz *h = nullptr;
        return h;
    }

    // argc/argv of LLVMFuzzerInitialize; aborts when the window cannot log on.
    RfsFuzz(int *argc, char ***argv)
    {
        root_ = QStringLiteral("/dev/shm/tavo_rfsfuzz_%1").arg(::getpid());
        QDir(root_).removeRecursively();
        for (const char *d : {"windows", "program", "home/rfs", "home/log", "work"})
            QDir().mkpath(root_ + u'/' + QLatin1String(d));
        setenv("TAVO_WINDIR", QFile::encodeName(root_ + QStringLiteral("/windows")).constData(), 1);
        setenv("TAVO_PROGDIR", QFile::encodeName(root_ + QStringLiteral("/program")).constData(), 1);
        setenv("HOME", QFile::encodeName(root_ + QStringLiteral("/home")).constData(), 1);
        qputenv("QT_QPA_PLATFORM", "offscreen");
        app_ = std::make_unique<QApplication>(*argc, *argv);
        common::setHostProgram(common::Program::Refresh);
        QDir::setCurrent(root_ + QStringLiteral("/work"));
        // TAVO_FUZZ_VERBOSE shows the boxes, to see how far an input gets.
        static const bool verbose = qEnvironmentVariableIsSet("TAVO_FUZZ_VERBOSE");
        common::setMessageResponder([](common::TMessageForm &f) {
            if (verbose)
                std::fprintf(stderr, "box: %s\n", f.message()->text().toUtf8().constData());
            if (QPushButton *b = f.button(common::mbYes))
                b->click();
            else if (QPushButton *ok = f.button(common::mbOK))
                ok->click();
        });
        common::setModalResponder([](QDialog &d) { d.reject(); });
        db_ = std::make_unique<test::StandinDatabase>();
        if (!db_->ok())
            std::abort();
        super_ = PQconnectdb(db_->superConninfo().c_str());
        if (PQstatus(super_) != CONNECTION_OK)
            std::abort();
        fm_ = std::make_unique<refresh::TfmRFS>(QCoreApplication::applicationFilePath(), QStringList());
        fm_->p_prvicNaFormi = false;
        fm_->currSaveDir = save();
        fm_->currDirLog = root_ + QStringLiteral("/home/log/");
        fm_->osOracle.LogOn(QStringLiteral("DARV"), test::StandinDatabase::password(QStringLiteral("DARV")),
                            db_->alias());
        fm_->currUser = QStringLiteral("DARV");
        fm_->currServer = db_->alias();
        fm_->omogociMenije(true);
        instance() = this;
        std::atexit([] { instance()->shutdown(); });
    }

    // At exit: the database is dropped and the folders removed, while the
    // window and the application stay as they are: Qt's own statics of the
    // windows that inputs showed are gone by then, so they cannot be deleted.
    // They stay reachable, no leak.
    void shutdown()
    {
        if (fm_->osOracle.Connected())
            fm_->osOracle.LogOff();
        PQfinish(super_);
        super_ = nullptr;
        db_.reset();
        QDir(root_).removeRecursively();
    }

    refresh::TfmRFS &fm() { return *fm_; }

    // A page's command as the user gives it: its menu item, then its button.
    void press(const char *item, QPushButton *button)
    {
        QAction *a = fm_->findChild<QAction *>(QLatin1String(item));
        if (!a || !button)
            std::abort();
        a->trigger();
        button->click();
    }
    QString save() const { return root_ + QStringLiteral("/home/rfs/"); }

    // A superuser statement (several, separated by ";"); a failure is the
    // harness's fault, not the reader's, and stops the run loudly.
    void super(const QString &sql)
    {
        PGresult *r = PQexec(super_, sql.toUtf8().constData());
        const ExecStatusType s = PQresultStatus(r);
        if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK) {
            std::fprintf(stderr, "harness statement failed: %s\n%s\n", PQresultErrorMessage(r),
                         sql.toUtf8().constData());
            std::abort();
        }
        PQclear(r);
    }

    // The tables are copied into schema fuzz_snap once; restore() puts them
    // back as they were (after the window's session has ended its
    // transaction), so every input meets the same database.
    void snapshot(const QStringList &tables)
    {
        tables_ = tables;
        QString sql = QStringLiteral("CREATE SCHEMA IF NOT EXISTS fuzz_snap;");
        for (const QString &t : tables)
            sql += QStringLiteral("CREATE TABLE fuzz_snap.%2 AS SELECT * FROM %1;").arg(t, snapName(t));
        super(sql);
    }
    void restore()
    {
        fm_->osOracle.Rollback();
        QString sql = QStringLiteral("SET lock_timeout = '10s'; SET session_replication_role = replica;");
        for (const QString &t : tables_)
            sql += QStringLiteral("DELETE FROM %1; INSERT INTO %1 SELECT * FROM fuzz_snap.%2;").arg(t, snapName(t));
        sql += QStringLiteral("SET session_replication_role = origin;");
        super(sql);
    }

    // --- exchange files as text ---
    // "#NAME" starts the records of file NAME (as the import opens it, e.g.
    // "KA900REP.DBF", or "TAVOMEMO.txt" for the long-text store's lines); each
    // other line is one record, its fields in the file's order separated by
    // "|". Lines before the first "#" belong to "".
    static QHash<QString, QStringList> sections(const uint8_t *data, size_t size)
    {
        QHash<QString, QStringList> out;
        QString current;
        const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
        for (const QString &line : dbf::SplitTextLines(text)) {
            if (line.startsWith(u'#'))
                current = line.mid(1).trimmed();
            else
                out[current] << line;
        }
        return out;
    }

    // Writes the DBF file name of the save folder as the structure of its
    // template (an empty copy of an exported file) with these records.
    void writeDbf(const QString &name, const QString &templatePath, const QStringList &records)
    {
        const QString path = save() + name;
        QFile::remove(path);
        if (!QFile::copy(templatePath, path))
            std::abort();
        QFile(path).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        dbf::TXBase t;
        t.setFilename(path);
        t.Open();
        for (const QString &record : records) {
            t.AppendBlank();
            const QStringList fields = record.split(u'|');
            for (int f = 1; f <= t.FieldCount() && f <= fields.size(); ++f)
                t.PutFieldByNumber(f, fields[f - 1]);
            t.Post();
        }
        t.Close();
    }

    // The records of a DBF file in the text form above (a seed from a real export).
    static QStringList records(const QString &path)
    {
        dbf::TXBase t;
        t.setFilename(path);
        t.Open();
        QStringList out;
        for (t.GotoBOF(); !t.Eof(); t.GotoNext()) {
            QStringList fields;
            for (int f = 1; f <= t.FieldCount(); ++f)
                fields << t.GetFieldByNumber(f);
            out << fields.join(u'|');
        }
        t.Close();
        return out;
    }

    // Makes the file an empty copy of itself (its structure only).
    static void empty(const QString &path)
    {
        dbf::TXBase t;
        t.setFilename(path);
        t.Open();
        t.DBFZap(0);
        t.Close();
    }

    // The long-text store the imports read: the window forgets the one it
    // has (as on a change of the save folder) and the file holds lines.
    void writeStore(const QStringList &lines)
    {
        fm_->nastaviSaveDir(save());
        const QString path = save() + dbf::TLongTextStore::MemoFileName();
        QFile::remove(path);
        if (lines.isEmpty())
            return;
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            std::abort();
        f.write(platform::toAnsi(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
    }

    static void writeText(const QString &path, const QStringList &lines)
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        f.write(platform::toAnsi(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
    }

    // A seed in the input's form (UTF-8).
    static void writeSeed(const QString &path, const QStringList &lines)
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        f.write((lines.join(u'\n') + u'\n').toUtf8());
    }

private:
    static QString snapName(QString table) { return table.replace(u'.', u'_'); }

    QString root_;
    std::unique_ptr<QApplication> app_;
    std::unique_ptr<test::StandinDatabase> db_;
    PGconn *super_ = nullptr;
    std::unique_ptr<refresh::TfmRFS> fm_;
    QStringList tables_;
};

} // namespace tavo::fuzz

// Each target is one program including this file once. What fontconfig keeps for the process
// once the first window has loaded the fonts is no leak of the reader's.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig\n";
}
