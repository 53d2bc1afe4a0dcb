/*
 * Implements the window-free services around one shared Oracle session: path building, schema
 * substitution, the long-text store, the run log and the run history. The constructor ties the
 * statements to the session, so they work once it is connected. A timed run calls uraStart first
 * and shranivTAVORFS at its end, which stores the elapsed seconds. History is read in two steps:
 * preberiZadnjeRefreshe fills an array that najdizadnjiRefresh then searches without touching the
 * database. The save folder and the long-text store depend on each other, so the folder must
 * change through nastaviSaveDir.
 */
#include "refresh/frame/rfscontext.h"

#include "common/imessagedlg.h"
#include "platform/codepage.h"
#include "platform/paths.h"
#include "refresh/dbf/textlines.h"
#include "refresh/frame/zamenjave.h"

#include <QDir>
#include <QFile>

#include <stdexcept>

namespace tavo::refresh {

// An empty folder stays empty instead of becoming "/", so a name appended by rfsPath stays
// relative rather than landing in the root.
QString rfsDir(const QString &folder)
{
    QString d = platform::mapWindowsPath(folder);
    if (!d.isEmpty() && !d.endsWith(u'/'))
        d += u'/';
    return d;
}

QString rfsPath(const QString &folder, const QString &name)
{
    return rfsDir(folder) + platform::mapWindowsPath(name);
}

void ShowMessage(const QString &text)
{
    common::IMessageDlg(text, common::mtCustom, common::buttonSet(common::mbOK), 0);
}

TRfsContext::TRfsContext()
{
    // All statements share one session and therefore one transaction: a commit made through any of
    // them also commits the pending work of the others. osOracle is declared before them in the
    // class, so it is destroyed after them.
    for (ora::TOracleQuery *q : {&quInsert, &quInsert1, &quInsert2, &quUpdate, &quUpdate1, &quUpdate2, &quTemporary,
                                 &quSQL, &quUpdateTavo_rfs, &quTmp, &quCol, &quTAVO_RFS})
        q->SetSession(&osOracle);
    for (ora::TOracleDataSet *d : {&quDyn, &quDyn1, &quDyn2, &quDyn3, &quDyn4, &quDyn5, &quDyn6, &quDyn7, &quDyn8,
                                   &quDyn9, &quDyn10, &quDyn11, &quSeq, &quSeq1, &quSeq2, &quSeq3, &quSeq4})
        d->SetSession(&osOracle);
    quCol.SQL() = QStringList{QStringLiteral("select * from all_tab_columns where owner=:upor and table_name=:tabela"),
                              QStringLiteral("order by column_id")};
    quCol.DeclareVariable(QStringLiteral("upor"), ora::otString);
    quCol.DeclareVariable(QStringLiteral("tabela"), ora::otString);
    quTAVO_RFS.SetSQL(QStringLiteral("select * from tavo_util.tavo_rfs"));
    quUpdateTavo_rfs.SQL() = QStringList{QStringLiteral("insert into tavo_util.tavo_rfs"),
                                         QStringLiteral("(datumrfs,user_rfs,vrstarfs,napakerfs,izvajarfs)"),
                                         QStringLiteral("values"),
                                         QStringLiteral("(:datumrfs,:user_rfs,:vrstarfs,:napakerfs,:izvajarfs)")};
    quUpdateTavo_rfs.DeclareVariable(QStringLiteral("datumrfs"), ora::otDate);
    quUpdateTavo_rfs.DeclareVariable(QStringLiteral("user_rfs"), ora::otString);
    quUpdateTavo_rfs.DeclareVariable(QStringLiteral("vrstarfs"), ora::otString);
    quUpdateTavo_rfs.DeclareVariable(QStringLiteral("napakerfs"), ora::otString);
    quUpdateTavo_rfs.DeclareVariable(QStringLiteral("izvajarfs"), ora::otInteger);
}

TRfsContext::~TRfsContext() = default;

void TRfsContext::FileDirName(const QString &path, QString &fileName, QString &folder)
{
    const platform::SplitPath s = platform::splitPath(path);
    folder = s.folder;
    fileName = s.fileName.left(100);
}

QString TRfsContext::izbrisiVse(const QString &what, const QString &text)
{
    // An empty search text is found at position 0 every time and removes nothing, so without this
    // exit the loop below would never end.
    if (what.isEmpty())
        return text;
    QString r = text;
    // Searching again from the start after each removal also removes what a
    // removal joins together.
    for (qsizetype i = r.indexOf(what); i >= 0; i = r.indexOf(what))
        r.remove(i, what.size());
    return r;
}

void TRfsContext::infoMessage(const QString &text) const
{
    if (!pAutomatika)
        ShowMessage(text);
}

QString TRfsContext::zamenjave(const QString &text, const QString &kind) const
{
    return refresh::zamenjave(text, kind, currUserAsDarv, currUserAsPlomek);
}

// Uses a query of its own, so the SQL and variables of the shared statements stay untouched. The
// block names the schema darv, which zamenjave adapts to the installation at hand before it runs.
// Only Oracle errors are swallowed; another exception still reaches the caller.
void TRfsContext::initLogParam()
{
    if (!osOracle.Connected())
        return;
    ora::TOracleQuery q;
    q.SetSession(&osOracle);
    q.SQL() = QStringList{QStringLiteral("begin "), QStringLiteral(" darv.pckLogParam.initParam('VLK'); "),
                          QStringLiteral("end; ")};
    q.SetSQL(zamenjave(q.SQLText(), QStringLiteral("SQL")));
    try {
        q.Execute();
    } catch (const ora::EOracleError &) {
        // The tool works without the business application's log parameters.
    }
}

bool TRfsContext::aliJeVecInstacijNaTrenutniInstanci(const QString &instance, QStringList *lines)
{
    // The "=" belongs to the key so that a longer instance name does not match: "ORCL=" does not
    // fit a line "ORCL2=TRUE". Upper case on both sides makes the comparison ignore case.
    const QString key = instance.toUpper() + u'=';
    QFile f(platform::fileInFolder(QDir::currentPath(), QStringLiteral("vecInstalacij")));
    if (lines)
        lines->clear();
    if (!f.exists() || !f.open(QIODevice::ReadOnly))
        return false;
    const QStringList all = dbf::SplitTextLines(platform::fromAnsi(f.readAll()));
    if (lines)
        *lines = all;
    for (const QString &line : all) {
        const QString upper = line.toUpper();
        // The first line for the instance decides, even when a later one says otherwise. TRUE may
        // stand anywhere in that line.
        if (upper.startsWith(key))
            return upper.contains(QStringLiteral("TRUE"));
    }
    return false;
}

QString TRfsContext::ShraniLongText(const QString &key, const QString &value)
{
    GetFileStringList();
    return FFileStringList->ShraniLongText(key, value);
}

QString TRfsContext::PreberiLongText(const QString &key, const QString &value)
{
    GetFileStringList();
    return FFileStringList->PreberiLongText(key, value);
}

QStringList &TRfsContext::GetFileStringList()
{
    // The store gets a function instead of a folder text, so it sees the value currSaveDir has at
    // the moment it asks. That is why nastaviSaveDir must save before it changes the field.
    // Callers should not keep the returned reference across a folder change, which discards the
    // store.
    if (!FFileStringList)
        FFileStringList = std::make_unique<dbf::TLongTextStore>([this] { return rfsDir(currSaveDir); });
    return FFileStringList->GetFileStringList();
}

void TRfsContext::SaveFileStringList()
{
    if (FFileStringList)
        FFileStringList->SaveFileStringList();
}

void TRfsContext::nastaviSaveDir(const QString &folder)
{
    if (FFileStringList) {
        // Written while currSaveDir still names the folder it came from.
        FFileStringList->SaveFileStringList();
        FFileStringList.reset();
    }
    // Reached only when the save above did not throw, so after a write error both the store and
    // the old folder remain in use.
    currSaveDir = folder;
}

QString TRfsContext::imeDnevnika() const
{
    // With several installations and the DARV user "DARV" the name is RFS_DARV.LOG, so each
    // installation logs to its own file.
    return rfsPath(currDirLog, currMoreInstall ? QStringLiteral("RFS_") + currUserAsDarv + QStringLiteral(".LOG")
                                               : QStringLiteral("TAVO_SYS.LOG"));
}

void TRfsContext::DajVLog(const QStringList &lines)
{
    const QString name = imeDnevnika();
    QFile f(name);
    QByteArray bytes;
    for (const QString &line : lines)
        bytes += platform::toAnsi(line) + "\r\n";
    // flush is part of the test because QFile buffers writes: a full disk may show up only when
    // the buffer goes out. An empty list still creates the file.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append) || f.write(bytes) != bytes.size() || !f.flush())
        ShowMessage(QStringLiteral("Napaka pri pisanju v: ") + name);
}

void TRfsContext::uraStart()
{
    p_startniCas = Sedaj();
}

int TRfsContext::uraKonec() const
{
    // Whole days count too: a run over a day is not cut to its remainder.
    return int(p_startniCas.secsTo(Sedaj()));
}

// Reopens quDyn1 with its own SQL, so a caller must be done with that dataset. The commit at the
// end also makes permanent whatever else is pending on the session.
void TRfsContext::shranivTAVORFS(const QString &kind, const QString &flag)
{
    if (!p_rfsShrani)
        return;
    quDyn1.Close();
    quDyn1.DeleteVariables();
    // The round trip through text drops the seconds: 14:35:50 is stored as 14:35:00.
    quDyn1.SetSQL(QStringLiteral("select to_date(to_char(sysdate,'DD.MM.YYYY HH24:MI'),'DD.MM.YYYY HH24:MI') datum "
                                 "from dual  "));
    quDyn1.Open();
    const QDateTime datum = quDyn1.FieldByName(QStringLiteral("datum")).AsDateTime();
    quDyn1.Close();
    quUpdateTavo_rfs.SetVariable(QStringLiteral("datumrfs"), datum);
    quUpdateTavo_rfs.SetVariable(QStringLiteral("user_rfs"), currUser);
    quUpdateTavo_rfs.SetVariable(QStringLiteral("vrstarfs"), kind);
    quUpdateTavo_rfs.SetVariable(QStringLiteral("napakerfs"), flag);
    quUpdateTavo_rfs.SetVariable(QStringLiteral("izvajarfs"), qlonglong(uraKonec()));
    quUpdateTavo_rfs.Execute();
    osOracle.Commit();
}

void TRfsContext::preberiZadnjeRefreshe()
{
    if (!p_rfsShrani)
        return;
    // Reset before the query, so a failing query leaves an empty list, not an outdated one. When
    // the history is switched off, the method returns earlier and the list stays as it was.
    p_refrZadnji = 0;
    quDyn1.Close();
    quDyn1.DeleteVariables();
    // Takes for each kind the rows dated at its latest run with napakerfs 'N'. Several rows of one
    // kind in the same minute all come back, with the same date text, so it does not matter that
    // the search finds the first. A kind without such a run yields no row.
    quDyn1.SetSQL(QStringLiteral("select vrstarfs,to_char(datumrfs,'DD.MM.YYYY HH24:MI') datumrfs  "
                                 "from tavo_util.tavo_rfs vrs  "
                                 "where vrstaRfs in (select vrstaRfs from tavo_util.tavo_rfs group by vrstarfs)"
                                 "        and datumrfs=(select max(datumrfs) from tavo_util.tavo_rfs "
                                 "where vrstarfs=vrs.vrstaRfs            and napakerfs='N')"));
    quDyn1.Open();
    // The count is tested before each store, so rows beyond the 200 places of the array are left
    // unread.
    for (; !quDyn1.Eof() && p_refrZadnji < kMaxInstallations; quDyn1.Next()) {
        aCharChar &e = p_aRefrZadnji[size_t(p_refrZadnji++)];
        e.vrsta = quDyn1.FieldByName(QStringLiteral("vrstaRfs")).AsString();
        e.datum = quDyn1.FieldByName(QStringLiteral("datumRfs")).AsString();
    }
    quDyn1.Close();
}

QString TRfsContext::najdizadnjiRefresh(const QString &kind) const
{
    for (int i = 0; i < p_refrZadnji; ++i)
        if (p_aRefrZadnji[size_t(i)].vrsta == kind)
            return p_aRefrZadnji[size_t(i)].datum;
    // An early date instead of an empty text, so an unknown kind counts as last refreshed long
    // ago. Unlike the loaded values it has no time part.
    return QStringLiteral("1.1.1900");
}

QString TRfsContext::mapaRezultatov() const
{
    const QString folder = rfsDir(currSaveDir) + QStringLiteral("rezultati/");
    // mkpath also creates missing parent folders and succeeds when the folder already exists, so
    // calling this repeatedly does no harm.
    if (!QDir().mkpath(folder))
        throw dbf::EStreamError(QStringLiteral("Direktorija %1 ne morem kreirati").arg(folder));
    return folder;
}

} // namespace tavo::refresh
