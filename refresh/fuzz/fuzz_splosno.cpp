// libFuzzer target for what the transfer structure file drives: the general
// table import of TAVO_RFS. The input is the structure file, the data file
// and the lookup file as records of text fields (see rfs_fuzz.h) and the
// long-text store's lines; the import loads the structure through its page
// and runs through "Osveži" against the process's stand-in database, which is
// put back as it was after every input. The tables are the import tests'
// own: a table with numbers, a date, a long text and a lookup through a code
// table whose ids differ from the exporting database's. With TAVO_FUZZ_SEED
// set to a file name, the general export of the exporting side's rows is
// written there as a seed in the input's form.
#include "rfs_fuzz.h"

#include "common/dialoghooks.h"
#include "oracle/oraclequery.h"
#include "refresh/exports/splosno.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include <cstdint>
#include <cstdlib>
#include <memory>

using namespace tavo;

namespace {

fuzz::RfsFuzz *h = nullptr;
QString predloge;

const QString kStr = QStringLiteral("KA061GRP.str");
const QString kData = QStringLiteral("KA061GRP.DBF");
const QString kLookup = QStringLiteral("KA060AK0.DBF");

const QStringList kStruktura{
    QStringLiteral("TABELA=DARV.KA061GRP"),
    QStringLiteral("KLJUC=CODE_061 VARCHAR2"),
    QStringLiteral("AUTO=SIFRA061 begin :naslednji:=   darv.getSequence('KA061GRP');end;"),
    QStringLiteral("STRUKTURA"),
    QStringLiteral("CODE_061,,VARCHAR2,10,0,,,"),
    QStringLiteral("NAZIV061,U,VARCHAR2,40,0,,,"),
    QStringLiteral("STEV_061,U,INTEGER,10,0,,,"),
    QStringLiteral("ZNES_061,U,NUMBER,11,2,,,"),
    QStringLiteral("DATUM061,U,DATE,19,,,,"),
    QStringLiteral("OPIS_061,U,CLOB,4000,0,,,"),
    QStringLiteral("SIFRA060,U,INTEGER,10,0,,CODE_060,KA060AK0"),
    QStringLiteral("DOLGO_IME_061,U,VARCHAR2,10,0,,,"),
};

// A statement of the window's own session, committed.
void sql(const QString &text)
{
    ora::TOracleQuery q;
    q.SetSession(&h->fm().osOracle);
    q.SetSQL(text);
    q.Execute();
    h->fm().osOracle.Commit();
}

void create(const QString &path, const QStringList &fields)
{
    dbf::TXBase t;
    QFile::remove(path);
    if (!t.DBFCreate(path, fields))
        std::abort();
    if (t.Active())
        t.Close();
}

// Loads a structure file through the page's file button, as a person picks it.
void pick(QToolButton *button, const QString &path)
{
    common::setFileDialogHook([path](const common::FileDialogRequest &) { return path; });
    button->click();
    common::setFileDialogHook({});
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    h = new fuzz::RfsFuzz(argc, argv);
    refresh::TfmRFS &fm = h->fm();
    const QString save = h->save();
    // The exporting side's tables and rows.
    sql(QStringLiteral("drop table ka060ak0"));
    sql(QStringLiteral("drop table ka061grp"));
    sql(QStringLiteral("create table ka060ak0 (sifra060 number(10), code_060 varchar2(10), naziv060 varchar2(40))"));
    sql(QStringLiteral("create table ka061grp (sifra061 number(10), code_061 varchar2(10), naziv061 varchar2(40), "
                       "stev_061 number(10), znes_061 number(10,2), datum061 date, opis_061 clob, sifra060 number(10), "
                       "dolgo_ime_061 varchar2(10), stat_061 char(1), user_ipl varchar2(10))"));
    sql(QStringLiteral("insert into ka060ak0 values (7, 'K7', 'Sedem')"));
    sql(QStringLiteral("insert into ka060ak0 values (8, 'K8', 'Osem')"));
    sql(QStringLiteral("insert into ka061grp values (1, 'A1', 'Prvi', -1234567890, 12.5, "
                       "to_date('01.02.2026 13:45:10', 'DD.MM.YYYY HH24:MI:SS'), rpad('ž', 300, 'ž'), 7, 'dvanajst', "
                       "'1', null)"));
    sql(QStringLiteral("insert into ka061grp values (2, 'A2', 'Drugi', 5, -0.25, "
                       "to_date('02.02.2026', 'DD.MM.YYYY'), 'kratko', 8, null, '1', null)"));
    sql(QStringLiteral("insert into ka061grp values (3, 'A3', 'Tretji', null, null, null, null, null, null, '1', null)"));

    fuzz::RfsFuzz::writeText(save + kStr, kStruktura);
    fuzz::RfsFuzz::writeText(save + QStringLiteral("KA060AK0.mst"),
                             {QStringLiteral("TABELA=DARV.KA060AK0"), QStringLiteral("STRUKTURA"),
                              QStringLiteral("SIFRA060,U,INTEGER,10,,,,"), QStringLiteral("CODE_060,U,VARCHAR2,10,,,,")});
    predloge = save + QStringLiteral("predloge/");
    QDir().mkpath(predloge);
    create(predloge + kData, {QStringLiteral("POPRAVI=C1"), QStringLiteral("CODE_061=C10"),
                              QStringLiteral("NAZIV061=C40"), QStringLiteral("STEV_061=C11"),
                              QStringLiteral("ZNES_061=C12"), QStringLiteral("DATUM061=C19"),
                              QStringLiteral("OPIS_061=M10"), QStringLiteral("SIFRA060=C11"),
                              QStringLiteral("DOLGO_IME_=C10")});
    create(predloge + kLookup, {QStringLiteral("SIFRA060=C11"), QStringLiteral("CODE_060=C10")});

    // The general export of both tables (the lookup one as a detail).
    for (const QString &name : {kData, kLookup})
        if (!QFile::copy(predloge + name, save + name))
            std::abort();
    for (const QString &file : {QStringLiteral("KA060AK0.mst"), kStr}) {
        fm.cbDetail->setChecked(file.endsWith(QStringLiteral(".mst")));
        fm.mmPriprSplosno->trigger();
        pick(fm.spGetStr, save + file);
        fm.btPrSplosno->click();
    }
    fm.cbDetail->setChecked(false);
    if (const QByteArray out = qgetenv("TAVO_FUZZ_SEED"); !out.isEmpty()) {
        QStringList seed;
        seed << u'#' + kStr << kStruktura;
        seed << u'#' + kData << fuzz::RfsFuzz::records(save + kData);
        seed << u'#' + kLookup << fuzz::RfsFuzz::records(save + kLookup);
        QFile store(dbf::TXBase::FindFileIgnoringCase(save + dbf::TLongTextStore::MemoFileName()));
        if (store.open(QIODevice::ReadOnly))
            seed << u'#' + dbf::TLongTextStore::MemoFileName()
                 << dbf::SplitTextLines(platform::fromAnsi(store.readAll()));
        fuzz::RfsFuzz::writeSeed(QString::fromLocal8Bit(out), seed);
    }

    // The importing side: other ids of the codes, one row already there.
    sql(QStringLiteral("delete from ka060ak0"));
    sql(QStringLiteral("delete from ka061grp"));
    sql(QStringLiteral("insert into ka060ak0 values (70, 'K7', 'Sedem')"));
    sql(QStringLiteral("insert into ka060ak0 values (80, 'K8', 'Osem')"));
    sql(QStringLiteral("insert into ka061grp values (300, 'A3', 'Star naziv', null, null, null, null, null, null, "
                       "'1', null)"));
    h->super(QStringLiteral("CREATE SEQUENCE darv.\"seq$ka061grp\" START 500; "
                            "GRANT USAGE ON SEQUENCE darv.\"seq$ka061grp\" TO PUBLIC"));
    h->snapshot({QStringLiteral("darv.ka061grp"), QStringLiteral("darv.ka060ak0")});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    refresh::TfmRFS &fm = h->fm();
    const QString save = h->save();
    const QHash<QString, QStringList> in = fuzz::RfsFuzz::sections(data, size);
    h->writeStore(in.value(dbf::TLongTextStore::MemoFileName()));
    QFile::remove(save + kStr);
    if (in.contains(kStr))
        fuzz::RfsFuzz::writeText(save + kStr, in.value(kStr));
    h->writeDbf(kData, predloge + kData, in.value(kData));
    h->writeDbf(kLookup, predloge + kLookup, in.value(kLookup));

    fm.mmOsvSplosne->trigger();
    pick(fm.sbOsvGetStr, save + kStr);
    fm.cbSamoPregled->setChecked(false);
    fm.btOsSplosno->click();
    h->restore();
    return 0;
}
