// libFuzzer target for the readers of the group exchange files of TAVO_RFS:
// the groups, groups 023 and palettes imports. The input is their exchange
// files as records of text fields (see rfs_fuzz.h); each import runs through
// its page's "Osveži" button against the process's stand-in database, which
// is put back as it was after every input. The first export of the three
// transfers gives the seed (with TAVO_FUZZ_SEED set to a file name).
#include "rfs_fuzz.h"

#include "refresh/groups/grupe.h"

#include <QAction>
#include <QPushButton>

#include <cstdint>
#include <cstdlib>
#include <memory>

using namespace tavo;

namespace {

fuzz::RfsFuzz *h = nullptr;

QList<refresh::TGrupnaDatoteka> datoteke()
{
    return refresh::grupneDatoteke() + refresh::datotekeGrup023() + refresh::datotekePalet();
}

QString predloga(const char *name) { return QStringLiteral(TAVO_RFS_PREDLOGE "/") + QLatin1String(name); }

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    h = new fuzz::RfsFuzz(argc, argv);
    refresh::TfmRFS &fm = h->fm();
    const QString save = h->save();
    for (const refresh::TGrupnaDatoteka &d : datoteke())
        h->writeDbf(QLatin1String(d.ime), predloga(d.ime), {});
    // The exports of the three transfers, with the lists of their tests.
    fuzz::RfsFuzz::writeText(save + QStringLiteral("xg_grupe.str"),
                             {QStringLiteral("###"), QStringLiteral("G01 STORITVE"), QStringLiteral("###"),
                              QStringLiteral("H01 STORITVE")});
    fuzz::RfsFuzz::writeText(save + QStringLiteral("XG_023.STR"), {QStringLiteral("G1"), QStringLiteral("G2")});
    fuzz::RfsFuzz::writeText(save + QStringLiteral("xp_palet.str"),
                             {QStringLiteral("###"), QStringLiteral("P01 STORITVE"), QStringLiteral("###"),
                              QStringLiteral("P03 STORITVE"), QStringLiteral("###"), QStringLiteral("P05")});
    fm.p_autoPrepare = true;
    h->press("mmGrupeaktivnosti", fm.btPrGrupe);
    h->press("mmpriprGrupe0231", fm.btPripravi023);
    h->press("mmPrPalete", fm.btPrPal);
    fm.p_autoPrepare = false;
    if (const QByteArray out = qgetenv("TAVO_FUZZ_SEED"); !out.isEmpty()) {
        QStringList seed;
        for (const refresh::TGrupnaDatoteka &d : datoteke())
            seed << u'#' + QLatin1String(d.ime) << fuzz::RfsFuzz::records(save + QLatin1String(d.ime));
        fuzz::RfsFuzz::writeSeed(QString::fromLocal8Bit(out), seed);
    }
    QStringList tables;
    for (const char *t : {"ka061grp", "ka060ak0", "po061grp", "po061spg", "po065hc0", "po055shc", "ka062nhc", "ka055lab",
                          "ka062nhh", "ka055hc0", "bt_sled", "ka023grp", "po011hc0", "po023grp", "ka116pal", "po116nhc",
                          "ka011nhc"})
        tables << QStringLiteral("darv.") + QLatin1String(t);
    h->snapshot(tables);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    refresh::TfmRFS &fm = h->fm();
    const QHash<QString, QStringList> in = fuzz::RfsFuzz::sections(data, size);
    for (const refresh::TGrupnaDatoteka &d : datoteke())
        h->writeDbf(QLatin1String(d.ime), predloga(d.ime), in.value(QLatin1String(d.ime)));
    h->press("mmOsveziGrupe", fm.btOsveziGrupe);
    h->press("mmGrupe023", fm.btOsvezi023);
    h->press("mmOsveziPalete", fm.btOsvPAL);
    h->restore();
    return 0;
}
