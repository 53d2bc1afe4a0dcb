/*
 * Lists the database's files in a grid and turns that list into two editable batch scripts.
 * Activation opens the query once; files() then walks the open dataset and hands the rows to
 * verifyLine or copyLines, whose lines fill the text edit of their tab. Both save buttons go
 * through saveMemo, which writes whatever the edit holds at that moment, manual changes included.
 * The line builders are static and use nothing but their arguments, so they need neither a form
 * nor a database.
 */
#include "monitor/analyses/oraused.h"

#include "common/dialoghooks.h"
#include "monitor/shared/cthemeddbgrid.h"
#include "monitor/shared/dialogs.h"
#include "oracle/dataset/oracledatamodel.h"
#include "oracle/dataset/oracledataset.h"
#include "oracle/oracleerror.h"
#include "platform/paths.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace tavo::monitor {

namespace {

QPushButton *button(QWidget *parent, const QString &caption, const char *name)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

// A folder with its separator: "/" for a native path, "\" for one of the old platform.
QString withSeparator(const QString &dest)
{
    // A path that ends in either separator is kept, which avoids a doubled one. Otherwise the
    // first character decides: /backup becomes /backup/, and D:\backup becomes D:\backup\.
    if (dest.endsWith(u'\\') || dest.endsWith(u'/'))
        return dest;
    return dest + (dest.startsWith(u'/') ? u'/' : u'\\');
}

} // namespace

QString TfmOraUsed::shortName(const QString &path)
{
    return platform::splitPath(path).fileName.left(20);
}

QString TfmOraUsed::verifyLine(const QString &program, const File &file)
{
    // The log name is the path up to its first dot, without the folder: /u01/system01.dbf gives
    // LOGFILE=system01.err. A path without a dot is used whole.
    const int dot = file.path.indexOf(u'.');
    const QString logName = shortName(dot < 0 ? file.path : file.path.left(dot));
    // The space after .err separates the optional BLOCKSIZE, which is added for redo log members
    // alone; lines of other kinds end in that space.
    return program + QStringLiteral(" FILE=") + file.path + QStringLiteral(" LOGFILE=") + logName + QStringLiteral(".err ")
        + (file.kind == QStringLiteral("LogFile") ? QStringLiteral("BLOCKSIZE=512") : QString());
}

QStringList TfmOraUsed::copyLines(const QList<File> &files, const QString &dest, bool save)
{
    QStringList out;
    QHash<QString, int> seen;
    for (const File &f : files) {
        // Without a folder there is nothing to copy to, so the result is a plain list of paths and
        // no names are counted.
        if (dest.isEmpty()) {
            out << f.path;
            continue;
        }
        QString name = shortName(f.path);
        // Counted in upper case, so names that differ by case alone also clash. With
        // /a/users01.dbf and /b/USERS01.dbf the second reaches n = 2 and becomes USERS01_2.dbf.
        // The number depends on the order of the files, so a restore script matches a save script
        // only if both were made from the same order.
        const int n = ++seen[name.toUpper()];
        if (n > 1) {
            // Copies of two files never overwrite each other.
            const int dot = name.lastIndexOf(u'.');
            // The number is put in after the cut to 20 characters, so a numbered name can be
            // longer than that.
            name = dot < 0 ? name + QStringLiteral("_%1").arg(n) : name.left(dot) + QStringLiteral("_%1").arg(n) + name.mid(dot);
        }
        const QString copy = withSeparator(dest) + name;
        // Both directions build the same copy name and merely swap source and target.
        out << (save ? QStringLiteral("copy ") + f.path + u' ' + copy : QStringLiteral("copy ") + copy + u' ' + f.path);
    }
    return out;
}

TfmOraUsed::TfmOraUsed(MonitorContext &fmMonitor, QWidget *parent)
    : QWidget(parent), quFiles(new ora::TOracleDataSet(this)), dsFiles(new ora::TOracleDataModel(this)),
      m_fmMonitor(fmMonitor)
{
    setObjectName(QStringLiteral("fmOraUsed"));
    setWindowTitle(QStringLiteral("Oracle datoteke"));
    quFiles->setObjectName(QStringLiteral("quFiles"));
    quFiles->SetSession(&m_fmMonitor.osOracle);
    // The column names and the kind literals are relied on elsewhere: files() reads VRSTA and
    // NAME, and verifyLine compares the kind with 'LogFile'. UNION also drops identical rows.
    quFiles->SetSQL(QStringList({QStringLiteral("select 'DataFile' vrsta,status,name name  from v$datafile"),
                                 QStringLiteral("union"),
                                 QStringLiteral("select 'ControlFile' vrsta,status,name name from v$controlFile"),
                                 QStringLiteral("union"),
                                 QStringLiteral("select 'LogFile' vrsta,status,member name from v$logFile")})
                        .join(u'\n'));
    dsFiles->SetDataSet(quFiles);

    auto *layout = new QVBoxLayout(this);
    pcGlavni = new QTabWidget(this);
    pcGlavni->setObjectName(QStringLiteral("pcGlavni"));
    layout->addWidget(pcGlavni);

    auto *list = new QWidget(pcGlavni);
    dbgFiles = new TThemedDBGrid(list);
    dbgFiles->setObjectName(QStringLiteral("dbgFiles"));
    dbgFiles->SetDataSource(dsFiles);
    dbgFiles->setEditTriggers(QAbstractItemView::NoEditTriggers);
    (new QVBoxLayout(list))->addWidget(dbgFiles);
    pcGlavni->addTab(list, QStringLiteral("Oracle Datoteke"));

    auto *verify = new QWidget(pcGlavni);
    auto *v = new QVBoxLayout(verify);
    meFiles = new QPlainTextEdit(verify);
    meFiles->setObjectName(QStringLiteral("meFiles"));
    edDBV = new QLineEdit(QStringLiteral("DBVERF80"), verify);
    edDBV->setObjectName(QStringLiteral("edDBV"));
    btVerPripravi = button(verify, QStringLiteral("Pripravi"), "btVerPripravi");
    btVerShrani = button(verify, QStringLiteral("Shrani"), "btVerShrani");
    auto *vf = new QFormLayout;
    vf->addRow(QStringLiteral("DB_VERIFY program:"), edDBV);
    v->addWidget(meFiles);
    v->addLayout(vf);
    auto *vb = new QHBoxLayout;
    vb->addWidget(btVerPripravi);
    vb->addWidget(btVerShrani);
    v->addLayout(vb);
    pcGlavni->addTab(verify, QStringLiteral("Skripta za verificiranje"));

    auto *save = new QWidget(pcGlavni);
    auto *s = new QVBoxLayout(save);
    meSave = new QPlainTextEdit(save);
    meSave->setObjectName(QStringLiteral("meSave"));
    // The old platform's default folder, in this platform's form.
    edDest = new QLineEdit(platform::mapWindowsPath(QStringLiteral("c:\\saveOra")), save);
    edDest->setObjectName(QStringLiteral("edDest"));
    cbSaveRest = new QCheckBox(QStringLiteral("Shrani/Restavriraj"), save);
    cbSaveRest->setObjectName(QStringLiteral("cbSaveRest"));
    cbSaveRest->setChecked(true);
    btSavePripravi = button(save, QStringLiteral("Pripravi"), "btSavePripravi");
    btSaveShrani = button(save, QStringLiteral("Shrani"), "btSaveShrani");
    auto *sf = new QFormLayout;
    sf->addRow(QStringLiteral("Pot za shranjevanje:"), edDest);
    sf->addRow(cbSaveRest);
    s->addWidget(meSave);
    s->addLayout(sf);
    auto *sb = new QHBoxLayout;
    sb->addWidget(btSavePripravi);
    sb->addWidget(btSaveShrani);
    s->addLayout(sb);
    pcGlavni->addTab(save, QStringLiteral("Skripta za shranjevanje"));
    // The form opens on the save script's tab, the last one added.
    pcGlavni->setCurrentWidget(save);

    connect(btVerPripravi, &QPushButton::clicked, this, &TfmOraUsed::btVerPripraviClick);
    connect(btVerShrani, &QPushButton::clicked, this, &TfmOraUsed::btVerShraniClick);
    connect(btSavePripravi, &QPushButton::clicked, this, &TfmOraUsed::btSavePripraviClick);
    connect(btSaveShrani, &QPushButton::clicked, this, &TfmOraUsed::btSaveShraniClick);
}

void TfmOraUsed::FormActivate()
{
    m_fmMonitor.applyDebug(this);
    // Coming back to the form keeps the rows and the current position; they are read anew only
    // after a close.
    if (quFiles->Active())
        return;
    try {
        quFiles->Open();
    } catch (const ora::EOracleError &e) {
        ShowMessage(e.Message());
    }
}

void TfmOraUsed::closeEvent(QCloseEvent *event)
{
    // Closing the dataset makes the next activation run the query again.
    quFiles->Close();
    QWidget::closeEvent(event);
}

QList<TfmOraUsed::File> TfmOraUsed::files()
{
    QList<File> out;
    // With the query closed or failed the list is empty, and so are the scripts made from it.
    if (!quFiles->Active())
        return out;
    // The walk moves the cursor of the same dataset that the grid shows, so the current record is
    // remembered and set again afterwards.
    const int keep = quFiles->RecNo();
    for (quFiles->First(); !quFiles->Eof(); quFiles->Next())
        out << File{quFiles->FieldByName(QStringLiteral("VRSTA")).AsString(),
                    quFiles->FieldByName(QStringLiteral("NAME")).AsString()};
    quFiles->SetRecNo(keep);
    return out;
}

void TfmOraUsed::btVerPripraviClick()
{
    // Once filled, the script is the user's to edit.
    if (!meFiles->toPlainText().isEmpty())
        return;
    // If there were no files the edit stays empty, so a later press tries again. To rebuild a
    // filled script, for instance with another program name, the edit must be cleared first.
    QStringList lines;
    for (const File &f : files())
        lines << verifyLine(edDBV->text(), f);
    meFiles->setPlainText(lines.join(u'\n'));
}

void TfmOraUsed::btSavePripraviClick()
{
    // Unlike the verify script, this one is rebuilt on every press, because it depends on the
    // folder and the direction; manual changes in it are lost.
    meSave->setPlainText(copyLines(files(), edDest->text(), cbSaveRest->isChecked()).join(u'\n'));
}

void TfmOraUsed::saveMemo(QPlainTextEdit *memo, const QString &suggested)
{
    const QString file = common::askFileName(this, {.save = true,
                                                    .directory = m_fmMonitor.currMonInitDir,
                                                    .filter = QStringLiteral("BAT (*.BAT)"),
                                                    .defaultSuffix = QStringLiteral("BAT"),
                                                    .proposedName = suggested});
    // An empty name means that the dialog was cancelled.
    if (file.isEmpty())
        return;
    // The edit separates lines with a bare \n, while a batch file wants \r\n. The last line gets
    // its end too, so "a\nb" is written as "a\r\nb\r\n"; an empty edit gives empty text.
    QString text = memo->toPlainText();
    text.replace(u'\n', QStringLiteral("\r\n"));
    if (!text.isEmpty())
        text += QStringLiteral("\r\n");
    // The folder is remembered for the next dialog only after a successful write.
    if (!writeAnsiText(file, text))
        return;
    QString name, folder;
    MonitorContext::FileDirName(file, name, folder);
    m_fmMonitor.currMonInitDir = folder;
}

void TfmOraUsed::btVerShraniClick()
{
    saveMemo(meFiles, QString());
}

void TfmOraUsed::btSaveShraniClick()
{
    // The proposed name tells the direction of the script; without a folder the script is a bare
    // list, and no name is proposed.
    const QString suggested = edDest->text().isEmpty() ? QString()
        : cbSaveRest->isChecked()                      ? QStringLiteral("SaveFils")
                                                       : QStringLiteral("RestFils");
    saveMemo(meSave, suggested);
}

} // namespace tavo::monitor
