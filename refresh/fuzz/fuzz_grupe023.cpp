// libFuzzer target for the groups 023 list of TAVO_RFS: the input is the
// list file XG_023.STR as a person or another program wrote it. The export
// page loads it from its menu item, seznamGrupe023 makes the list of codes
// the export binds, and "Pripravi" exports from the process's stand-in
// database (which the export only reads). Every line of the page must be a
// whole entry of the list, and every group the export wrote must be one the
// list names: the list is a value of the statement, never part of it.
#include "rfs_fuzz.h"

#include "refresh/groups/grupe.h"
#include "refresh/groups/grupe023.h"

#include <QAction>
#include <QPushButton>

#include <cstdint>
#include <cstdlib>
#include <memory>

using namespace tavo;

namespace {

fuzz::RfsFuzz *h = nullptr;

void check(bool ok, const char *what, const QString &detail)
{
    if (ok)
        return;
    std::fprintf(stderr, "%s: %s\n", what, detail.toUtf8().constData());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    h = new fuzz::RfsFuzz(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    refresh::TfmRFS &fm = h->fm();
    const QString save = h->save();
    for (const refresh::TGrupnaDatoteka &d : refresh::datotekeGrup023()) {
        const QString name = QLatin1String(d.ime);
        QFile::remove(save + name);
        if (!QFile::copy(QStringLiteral(TAVO_RFS_PREDLOGE "/") + name, save + name))
            std::abort();
        QFile(save + name).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    {
        QFile f(save + QStringLiteral("XG_023.STR"));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        f.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    fm.meGrupInit023->clear();
    fm.findChild<QAction *>(QStringLiteral("mmpriprGrupe0231"))->trigger();

    const QString list = refresh::seznamGrupe023(fm);
    check(list.startsWith(u',') && list.endsWith(u','), "list not enclosed in commas", list);
    for (const QString &line : fm.meGrupInit023->Lines())
        check(list.contains(u',' + line.trimmed() + u','), "line not a whole entry", line);

    fm.btPripravi023->click();
    for (const refresh::TGrupnaDatoteka &d : refresh::datotekeGrup023()) {
        dbf::TXBase t;
        t.setFilename(save + QLatin1String(d.ime));
        t.Open();
        for (t.GotoBOF(); !t.Eof(); t.GotoNext()) {
            const QString code = t.GetFieldByName(QStringLiteral("CODE_023")).trimmed();
            check(!code.isEmpty() && list.contains(u',' + code + u','), "group exported without its code in the list",
                  code + QStringLiteral(" in ") + list);
        }
        t.Close();
    }
    fm.osOracle.Rollback();
    return 0;
}
